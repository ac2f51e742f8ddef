/*
 * Turns --from/--to into frames of one movie. `to` can only lower the last frame: with 10 frames
 * and --to 20 the range is 0..9.
 */
#include "FrameRange.h"

namespace orvane {

Result<FrameRange> ResolveFrameRange(std::optional<std::int32_t> from,
                                     std::optional<std::int32_t> to, std::int32_t frameCount) {
    FrameRange range{from.value_or(0), frameCount - 1};
    if (to && *to < range.last)
        range.last = *to;
    // With 0 frames and no --from the range is {0, -1} and empty, so no failure; --from 12 on 10
    // frames fails.
    if (from && *from >= frameCount)
        return Failure("--from " + std::to_string(*from) +
                       " is past the last frame (the movie has " + std::to_string(frameCount) +
                       " frames, numbered from 0)");
    return range;
}

} // namespace orvane
