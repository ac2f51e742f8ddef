// 16-bit sound is stored as one code byte per sample: the code byte selects a
// step from DeltaTable, the step is added to a running 16-bit predictor (with
// wrap-around), and the predictor is the sample.
#pragma once

#include <array>
#include <cstdint>

namespace orvane {

namespace detail {
// Magnitudes for code bytes 0..127 widen from steps of 8 to steps of 4096;
// bit 7 of a code byte is the sign.
constexpr std::array<std::int16_t, 256> MakeDeltaTable() {
    std::array<std::int16_t, 256> table{};
    for (int i = 0; i < 128; ++i) {
        int m = 0;
        if (i == 1)
            m = 8;
        else if (i <= 32 && i >= 2)
            m = 16 * (i - 1);
        else if (i <= 96 && i >= 33)
            m = 8 * (i + 31);
        else if (i <= 112 && i >= 97)
            m = 64 * (i - 81);
        else if (i <= 120 && i >= 113)
            m = 256 * (i - 105);
        else if (i <= 125 && i >= 121)
            m = 1024 * (i - 117);
        else if (i == 126)
            m = 12288;
        else if (i == 127)
            m = 16384;
        table[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(m);
        table[static_cast<std::size_t>(128 + i)] = static_cast<std::int16_t>(-m);
    }
    return table;
}
} // namespace detail

// The steps, indexed by the code byte: the decoder and the encoder both read them here.
inline constexpr std::array<std::int16_t, 256> DeltaTable = detail::MakeDeltaTable();
static_assert(DeltaTable[0x7F] == 16384 && DeltaTable[0xFF] == -16384 && DeltaTable[0x80] == 0);

// Decodes `count` code bytes found at buffer + count into 16-bit samples written
// from buffer onwards (in place). With two channels the code bytes alternate
// left, right and an odd last code byte is not decoded. The caller guarantees
// 2 x count bytes at buffer.
void DecodeSamples(std::uint8_t* buffer, std::int32_t count, int channels, std::int16_t& first,
                   std::int16_t& second);

} // namespace orvane
