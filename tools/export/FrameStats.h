// What a frame is made of, read from the movie's part table and the first
// bytes of each part's data: for --stats, one JSON object per frame.
#pragma once

#include "container/MovieFile.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class TVMD;

struct PartStats {
    std::uint8_t type = 0; // the part entry's Type
    std::uint32_t size = 0;
    // Video parts.
    std::uint16_t left = 0, top = 0, right = 0, bottom = 0;
    bool palette = false;           // the part loads a palette
    std::optional<int> method;      // 1..3 and others, without the LZ bit; none without data
    std::optional<bool> lzExtended; // set for LZ-packed data: extended or plain window
    // Audio parts.
    std::uint8_t audioKind = 0;
    int slices = 0;                // slices the part fills, in the order they are loaded
    std::vector<int> silentSlices; // which of them are silent
};

struct FrameStats {
    std::int32_t frame = 0;
    std::vector<PartStats> parts;
    std::string issue; // what was cut or dropped while decoding this frame
};

// Reads the parts of a loaded movie through its own handle on the file, so the
// movie's decoding position is not disturbed.
class FrameStatsReader {
  public:
    // False when the movie file cannot be opened again.
    bool Open(const std::string& path);
    FrameStats Read(const TVMD& movie, std::int32_t n);

  private:
    std::size_t ReadAt(std::uint64_t position, std::uint8_t* into, std::size_t n);
    MovieFile file_;
};

// One line of JSON (no newline).
std::string FrameStatsJson(const FrameStats& stats);

} // namespace orvane
