// Which frames an export writes.
#pragma once

#include "Result.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// Frames first..last, both included; empty when last < first.
struct FrameRange {
    std::int32_t first = 0;
    std::int32_t last = -1;

    std::int32_t Count() const { return last >= first ? last - first + 1 : 0; }
};

// The range asked for, within a movie of `frameCount` frames: from `from`
// (default 0) to `to` (default, or when past the end, the last frame); a
// failure when `from` is past the last frame.
Result<FrameRange> ResolveFrameRange(std::optional<std::int32_t> from,
                                     std::optional<std::int32_t> to, std::int32_t frameCount);

} // namespace orvane
