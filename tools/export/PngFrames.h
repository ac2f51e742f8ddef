// The PNG frames of one export, DIR/frame_NNNNN.png, compressed on worker
// threads while the movie goes on decoding. Unless committed, the frames it
// wrote are removed when it is destroyed, and the folder too when it made it.
#pragma once

#include "FrameImage.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvane {

class PngFrames {
  public:
    // `threads` compressing at once (at least one).
    PngFrames(std::string dir, int level, unsigned threads);
    ~PngFrames();
    PngFrames(const PngFrames&) = delete;
    PngFrames& operator=(const PngFrames&) = delete;

    // Makes the folder; an empty string or the reason.
    std::string Begin();
    // Queues frame n (copied); returns the first failure so far, if any.
    std::string Write(std::int32_t n, const std::uint8_t* indices, int width, int height,
                      const DisplayPalette& palette);
    // Waits for every queued frame; an empty string or the first failure.
    std::string Finish();
    // Keeps the frames.
    void Commit() { committed_ = true; }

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
    int level_;
    unsigned threads_;
    bool madeDir_ = false;
    bool committed_ = false;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    std::size_t busy_ = 0;
    bool stopping_ = false;
    std::string failure_;
    std::vector<std::string> written_;
    std::vector<std::thread> workers_;
};

} // namespace orvane
