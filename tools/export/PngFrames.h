// --png: the frames of one export as DIR/frame_NNNNN.png, compressed on
// worker threads while the movie goes on decoding. DIR is made when it does
// not exist (the folder above it must). Unless committed, the frames it wrote
// are removed when it is destroyed or the run is interrupted, and the folder
// too when it made it.
#pragma once

#include "ExportOutput.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace orvane {

class PngFrames final : public ExportOutput {
  public:
    PngFrames() = default;
    ~PngFrames() override;
    PngFrames(const PngFrames&) = delete;
    PngFrames& operator=(const PngFrames&) = delete;

    // Makes the folder and starts the workers.
    Result<> Begin(const OutputSetup& setup) override;
    // Queues the frame (copied); fails with the first failure so far, if any.
    Result<> Frame(const ExportFrame& frame) override;
    // Waits for every queued frame and keeps them.
    Result<> Commit() override;

    static std::string FrameFileName(const std::string& dir, std::int32_t n);

  private:
    struct Job {
        std::string path;
        std::vector<std::uint8_t> indices;
        int width = 0;
        int height = 0;
        DisplayPalette palette{};
    };
    void Work();
    void Stop();

    std::string dir_;
    int level_ = 1;
    unsigned threads_ = 1;
    bool madeDir_ = false;
    bool committed_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::optional<Failure> failure_;
    std::vector<std::string> written_;
    std::vector<std::thread> workers_;
};

} // namespace orvane
