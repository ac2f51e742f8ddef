/*
 * Unpacks an LZ stream byte by byte through a 4096-byte ring window, stopping at the unpacked
 * length, at the end of the source or at `capacity`, whichever comes first.
 */
#include "ReferenceUnpackLZ.h"

#include <array>
#include <cstddef>

namespace orvane::testing {

std::vector<std::uint8_t> ReferenceUnpackLZ(std::span<const std::uint8_t> source,
                                            std::size_t capacity) {
    std::vector<std::uint8_t> out;
    std::size_t pos = 0;
    auto left = [&] { return source.size() - pos; };
    auto u32At = [&](std::size_t at) {
        return static_cast<std::uint32_t>(source[at]) |
               static_cast<std::uint32_t>(source[at + 1]) << 8 |
               static_cast<std::uint32_t>(source[at + 2]) << 16 |
               static_cast<std::uint32_t>(source[at + 3]) << 24;
    };
    if (left() < 4)
        return out;
    // Read as signed, so a length with the top bit set is negative: the loop never runs and the
    // output is empty.
    std::int64_t owed = static_cast<std::int32_t>(u32At(0));
    pos = 4;

    std::array<std::uint8_t, 4096> window;
    // Matches that reach window bytes not yet written copy this 0x20 fill.
    window.fill(0x20);
    std::size_t r = 4078;
    bool extended = false;
    // A marker word after the length moves the window's start and allows the longer match form.
    if (left() >= 4 && u32At(pos) == 0x56781234u) {
        pos += 4;
        r = 273;
        extended = true;
    }
    auto put = [&](std::uint8_t b) {
        out.push_back(b);
        window[r] = b;
        r = (r + 1) & 0xFFF;
    };
    auto full = [&] { return out.size() >= capacity; };

    // `owed` can go below zero when the last match is longer than what is still owed; that ends
    // the loop.
    while (owed > 0 && !full()) {
        if (left() < 1)
            return out;
        const std::uint8_t flags = source[pos++];
        for (int bit = 0; bit < 8 && owed > 0; ++bit) {
            // Flag bits are read low bit first: a set bit means a literal byte, a clear bit a
            // two-byte match.
            if (flags >> bit & 1) {
                if (left() < 1 || full())
                    return out;
                put(source[pos++]);
                --owed;
                continue;
            }
            if (left() < 2)
                return out;
            const std::size_t b0 = source[pos];
            const std::size_t b1 = source[pos + 1];
            pos += 2;
            // Worked example: b0 = 0x34 and b1 = 0x52 give window position 0x534 and length 5. In
            // the extended form, a nibble of 15 reads one more byte, giving lengths 18 to 273.
            std::size_t length = (b1 & 0x0F) + 3;
            if (extended && (b1 & 0x0F) == 0x0F) {
                if (left() < 1)
                    return out;
                length = source[pos++] + 18u;
            }
            std::size_t p = b0 | (b1 & 0xF0) << 4;
            // A cut at `capacity` still subtracts the match's full length.
            for (std::size_t i = 0; i < length && !full(); ++i, p = (p + 1) & 0xFFF)
                put(window[p]);
            owed -= static_cast<std::int64_t>(length);
        }
    }
    return out;
}

} // namespace orvane::testing
