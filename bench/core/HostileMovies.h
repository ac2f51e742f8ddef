// Movies built to cost the player as much as the format lets a file ask for:
// for the bounded-work and memory measurements, the fuzzers' regression
// inputs and the tests that show those bounds hold.
#pragma once

#include "Bytes.h"
#include "MovieBuilder.h"

#include <cstdint>

namespace orvane::bench {

// A 2048x2048 movie of `frames` frames that all point at one video part: an
// extended-mode LZ stream of about `packedBytes` bytes that unpacks about 87
// times into method 3 sub-runs of 5-byte items, each covering 2 pixels while
// claiming 254.
testing::Bytes HeavyFrameMovie(int frames, std::size_t packedBytes);

// A movie of `frames` frames at `rate` Hz, mono 16-bit, `sliceSize` samples a
// slice, 4 slots, and a 16x16 picture.
testing::Bytes SoundRateMovie(int frames, std::uint16_t rate, std::uint16_t sliceSize);

// A header claiming a `width` x `height` picture and nothing else.
testing::Bytes HugePictureHeader(std::uint16_t width, std::uint16_t height);

} // namespace orvane::bench
