// The demo's sound: a short pentatonic tune on a soft bell-like voice over a
// plain bass, as signed 16-bit mono samples.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane::mkdemo {

std::vector<std::int16_t> RenderTune(int sampleRate, std::size_t sampleCount);

} // namespace orvane::mkdemo
