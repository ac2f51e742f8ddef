// The demo movie: nine seconds of a ball bouncing under a sunset sky with a
// little tune, 320x200 at 15 frames a second, 22050 Hz mono 16-bit
// delta-coded sound in slices of one frame (1470 samples), a ring of 8.
//
// Frame 0 carries an initial audio part filling the whole ring and a raw key
// frame (LZ, extended mode); every later frame one slice and the changed
// area, line runs with plain LZ (method 1 on odd frames, 3 on even ones),
// with a key frame (method 3, extended LZ) every 45 frames and a palette
// prefix whenever the sky's colours step.
#pragma once

#include "Bytes.h"

#include <cstdint>

namespace orvane::mkdemo {

constexpr int kFrames = 135;
constexpr int kSampleRate = 22050;
constexpr std::uint16_t kSliceSize = 1470;
constexpr std::uint16_t kSliceCount = 8;
// Frame 0 fills the ring, each later frame adds one slice.
constexpr std::size_t kSlices = kFrames + kSliceCount - 1;

encoder::Bytes BuildDemo();

} // namespace orvane::mkdemo
