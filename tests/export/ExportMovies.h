// Small movies for the exporter's tests.
#pragma once

#include "Bytes.h"
#include "MovieBuilder.h"

#include <cstdint>

namespace orvane::testing {

// 12 x 6 pixels, 7 frames at 15 frames a second (mono 8-bit sound, 1470
// samples a slice at 22050 Hz, two slots), coded every way a frame can be:
//   0  raw (method 2), with palette A; an initial audio part whose second slice is silent
//   1  line runs (1), plain LZ, a small rectangle
//   2  line runs with sub-runs (3), extended LZ
//   3  only a palette part: palette B, no pixel changes
//   4  no video part; a silent slice
//   5  palette A again with a method 3 part, not packed
//   6  two parts: method 1 not packed, method 2 with extended LZ
Bytes EveryMethodMovie();
constexpr std::uint32_t kEveryMethodFrames = 7;
constexpr std::uint32_t kEveryMethodWidth = 12;
constexpr std::uint32_t kEveryMethodHeight = 6;
constexpr std::uint32_t kEveryMethodSlotBytes = 1470;

// A movie of `frames` 4 x 2 frames, no sound, each frame a raw part.
Bytes PlainMovie(int frames, std::uint8_t seed = 0);

} // namespace orvane::testing
