// How fast the player shows a movie's frames: one frame per sound slot when
// the movie has sound (the slot's bytes played at the sample rate), ten a
// second without.
#pragma once

#include <cstdint>

namespace orvane {

struct MovieFacts;
struct SoundShape;

// The frame rate as a fraction: framesPerSecond = num / den.
struct FrameRate {
    std::uint64_t num = 10;
    std::uint64_t den = 1;

    double PerSecond() const { return static_cast<double>(num) / static_cast<double>(den); }
    // When frame n starts, in hundredths of a second from the first frame,
    // rounded to the nearest: the GIF delay of frame n is Start(n + 1) - Start(n),
    // so the rounding never adds up over a movie.
    std::uint64_t StartCentiseconds(std::uint64_t n) const {
        return (n * 100 * den + num / 2) / num;
    }
};

// For a movie whose header is loaded.
FrameRate MovieFrameRate(const MovieFacts& movie);
// For a sound of this shape played at `playedRate` (nullptr: no sound).
FrameRate PlayedFrameRate(const SoundShape* sound, std::uint32_t playedRate);

} // namespace orvane
