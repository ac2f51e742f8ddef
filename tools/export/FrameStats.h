// What a frame is made of, as the frame reader read it (its part entries and
// the first bytes of each part's data): for --stats, one JSON object per frame.
#pragma once

#include "container/PartCursor.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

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

// The statistics of frame n from what the frame reader read of its parts.
FrameStats DescribeFrame(std::int32_t n, const std::vector<PartRead>& parts);

// One line of JSON (no newline).
std::string FrameStatsJson(const FrameStats& stats);

} // namespace orvane
