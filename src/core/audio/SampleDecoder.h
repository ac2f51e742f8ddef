// 16-bit sound is stored as one code byte per sample: the code byte selects a
// step from DeltaTable, the step is added to a running 16-bit predictor (with
// wrap-around), and the predictor is the sample.
#pragma once

#include <array>
#include <cstdint>

namespace orvane {

extern std::array<std::int16_t, 256> DeltaTable;

// Builds DeltaTable; run once at start-up, before any movie is opened.
void InitAudioTables();

// Decodes `count` code bytes found at buffer + count into 16-bit samples written
// from buffer onwards (in place). With two channels the code bytes alternate
// left, right and an odd last code byte is not decoded. The caller guarantees
// 2 x count bytes at buffer.
void DecodeSamples(std::uint8_t* buffer, std::int32_t count, int channels, std::int16_t& first,
                   std::int16_t& second);

} // namespace orvane
