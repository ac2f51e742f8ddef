// The one clock subtitles follow: frame n is shown at n / the movie's frame rate
// (as playback paces it), and a cue of [start, end) covers exactly the frames
// whose time falls inside it.
#pragma once

#include "container/MovieTiming.h"

#include <cstdint>

namespace orvane::subtitles {

// The time of frame n in whole milliseconds, rounded down. Cue times are whole
// milliseconds, so start <= FrameTimeMs(n) < end holds exactly when the frame's
// true time lies in [start, end).
constexpr std::int64_t FrameTimeMs(const FrameRate& rate, std::uint64_t n) {
    return static_cast<std::int64_t>(n * 1000 * rate.den / rate.num);
}

// The first frame whose time is at or after `ms` (ms >= 0).
constexpr std::uint64_t FirstFrameAtOrAfter(const FrameRate& rate, std::int64_t ms) {
    const auto t = static_cast<std::uint64_t>(ms < 0 ? 0 : ms);
    return (t * rate.num + 1000 * rate.den - 1) / (1000 * rate.den);
}

} // namespace orvane::subtitles
