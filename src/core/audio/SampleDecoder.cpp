#include "audio/SampleDecoder.h"

#include "container/LittleEndian.h"

namespace orvane {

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
