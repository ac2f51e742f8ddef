// Reading an existing movie's shape, to make a drop-in replacement for it: a
// game that plays the original expects the same picture size, the same sound
// layout and ring, and so the same frame rate.
//
// Failure: a file the player would not open gives "PATH: reason" (LoadError,
// or the I/O error's text with the OS reason); nothing is thrown for a bad
// movie.
#pragma once

#include "MovieWriter.h"
#include "Result.h"

#include "container/MovieTiming.h"

#include <string>

namespace orvane::encoder {

struct OriginalShape {
    int width = 0;
    int height = 0;
    std::size_t frames = 0;
    // The header's sound fields as stored (a SampleRate of 22222 stays
    // 22222; it plays at 22050): layout, rate, slice size and count, the
    // 0x0001/0x0008 bits and how a stereo 16-bit header marks itself.
    // Layout None for a movie without sound.
    SoundFormat sound;
    std::uint32_t playedRate = 0; // the rate the sound plays at
    FrameRate rate;               // frames a second as playback paces them
};

// The shape of the movie at `path`, or why the player would not open it.
Result<OriginalShape> ReadOriginalShape(const std::string& path);

// Seconds that `frames` frames last at `rate`.
double DurationSeconds(std::size_t frames, const FrameRate& rate);

} // namespace orvane::encoder
