// WebM through libebml and libmatroska: a VP9 track and, for a movie with
// sound, an Opus track, written as a stream (the segment's size is left
// open, as for live WebM), so that a pipe works as well as a file. Blocks are
// written in time order, whichever track they come from; a cluster starts at
// each key frame. Times are in milliseconds (the file's time unit).
// Not thread-safe; one per output file.
#pragma once

#include "Result.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane {

class OutputFile;

struct WebmTracks {
    int width = 0;
    int height = 0;
    bool rgbPlanes = false; // VP9 4:4:4 in the sRGB colour space (lossless)
    double durationMs = 0;
    bool sound = false;
    int channels = 0;
    std::vector<std::uint8_t> opusHead;
    std::uint64_t codecDelayNs = 0;
};

class WebmMuxer {
  public:
    WebmMuxer();
    ~WebmMuxer();
    WebmMuxer(const WebmMuxer&) = delete;
    WebmMuxer& operator=(const WebmMuxer&) = delete;

    // Writes the file's head to `out`, which must outlive the muxer.
    Result<> Begin(OutputFile& out, const WebmTracks& tracks);
    Result<> Video(const std::uint8_t* data, std::size_t size, std::int64_t timeMs, bool key);
    // `discardNs`: how much of the packet's end the player drops (the last packet).
    Result<> Audio(const std::uint8_t* data, std::size_t size, std::int64_t timeMs,
                   std::int64_t discardNs);
    // Writes what is still held.
    Result<> Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace orvane
