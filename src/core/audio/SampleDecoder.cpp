#include "audio/SampleDecoder.h"

#include "container/LittleEndian.h"

namespace orvane {

std::array<std::int16_t, 256> DeltaTable{};

void InitAudioTables() {
    // Magnitudes for code bytes 0..127; bit 7 of a code byte is the sign.
    std::array<int, 128> m{};
    m[0] = 0;
    m[1] = 8;
    for (int i = 2; i <= 32; ++i)
        m[static_cast<std::size_t>(i)] = 16 * (i - 1);
    for (int i = 33; i <= 96; ++i)
        m[static_cast<std::size_t>(i)] = 8 * (i + 31);
    for (int i = 97; i <= 112; ++i)
        m[static_cast<std::size_t>(i)] = 64 * (i - 81);
    for (int i = 113; i <= 120; ++i)
        m[static_cast<std::size_t>(i)] = 256 * (i - 105);
    for (int i = 121; i <= 125; ++i)
        m[static_cast<std::size_t>(i)] = 1024 * (i - 117);
    m[126] = 12288;
    m[127] = 16384;
    for (std::size_t i = 0; i < 128; ++i) {
        DeltaTable[i] = static_cast<std::int16_t>(m[i]);
        DeltaTable[128 + i] = static_cast<std::int16_t>(-m[i]);
    }
}

namespace {
inline std::int16_t Step(std::int16_t predictor, std::uint8_t code) {
    // Sums wrap around at the 16-bit limits; they are not clamped.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(
        static_cast<std::uint16_t>(predictor) + static_cast<std::uint16_t>(DeltaTable[code])));
}
} // namespace

void DecodeSamples(std::uint8_t* buffer, std::int32_t count, int channels, std::int16_t& first,
                   std::int16_t& second) {
    if (buffer == nullptr || count <= 0)
        return;
    const std::uint8_t* in = buffer + count;
    std::uint8_t* out = buffer;
    // Each code byte is read before the sample it yields is written; the write
    // position trails the read position, so decoding in place is safe.
    if (channels == 1) {
        std::int16_t p = first;
        for (std::int32_t i = 0; i < count; ++i, out += 2) {
            p = Step(p, *in++);
            StoreI16(out, p);
        }
        first = p;
        return;
    }
    std::int16_t l = first;
    std::int16_t r = second;
    for (std::int32_t i = 0; i < count / 2; ++i, out += 4) {
        l = Step(l, *in++);
        StoreI16(out, l);
        r = Step(r, *in++);
        StoreI16(out + 2, r);
    }
    first = l;
    second = r;
}

} // namespace orvane
