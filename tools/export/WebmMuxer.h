// WebM: a VP9 track and, for a movie with sound, an Opus track. The file's
// head (EBML header, Info, Tracks) is made with libebml and libmatroska; the
// clusters, blocks, cues and seek head are written here as they come, so
// nothing but the packets waiting for the other track is held in memory.
//
// Blocks are written in time order, whichever track they come from; a
// cluster starts at each video key frame (and after 30 s without one).
// Written to a regular file, the file is finished as desktop players and
// editors expect to seek it: the Segment's and every Cluster's size filled
// in, a CuePoint for each cluster that starts with a video key frame, and a
// SeekHead pointing at Info, Tracks and Cues. Written to a pipe or a device,
// which cannot be written back into, it is a live WebM stream: the Segment
// and Clusters of unknown size, no Cues, no SeekHead.
// Times are in milliseconds (the file's time unit).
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
