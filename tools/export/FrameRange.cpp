#include "FrameRange.h"

namespace orvane {

std::optional<FrameRange> ResolveFrameRange(std::optional<std::int32_t> from,
                                            std::optional<std::int32_t> to, std::int32_t frameCount,
                                            std::string& error) {
    FrameRange range{from.value_or(0), frameCount - 1};
    if (to && *to < range.last)
        range.last = *to;
    if (from && *from >= frameCount) {
        error = "--from " + std::to_string(*from) + " is past the last frame (the movie has " +
                std::to_string(frameCount) + " frames, numbered from 0)";
        return std::nullopt;
    }
    return range;
}

} // namespace orvane
