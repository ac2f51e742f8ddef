// Stream layout: u32 unpacked length (signed), optional u32 marker 0x56781234
// (extended mode), then groups of one flag byte and up to eight items, bit 0
// first: 1 = literal byte; 0 = match b0 b1 [b2] at window position
// b0 | (b1 & 0xF0) << 4, length (b1 & 0x0F) + 3, or in extended mode with
// nibble 15, b2 + 18.
//
// Every output byte also goes to the window at the write position r, which
// starts at r0 (4078 plain, 273 extended). So output byte i sits at window
// position (r0 + i) & 0xFFF, and a match at window position p read while
// output byte o is written is output byte o - d, with
// d = ((r0 + o - p) & 0xFFF) or 4096 when that is 0; bytes before the start
// of the output are the window's initial 0x20. The distance stays the same for
// the whole match, so matches are copied straight from the output already
// written, with no window at all; overlapping copies repeat bytes exactly as
// the byte-by-byte window copy does.
//
// Most groups are far from every end: the source holds the whole group, the
// destination has room for eight of the longest matches, and the unpacked
// length outlasts them. Those groups go through a loop without per-item
// checks that copies matches in 8- or 16-byte blocks, writing up to 15 bytes
// past a match's end (the next items overwrite them). A distance below 8
// makes a repeating pattern, stored as 8-byte words. The last groups, and
// any match reaching before the start of the output, take the careful path.
#include "video/UnpackLZ.h"

#include "container/LittleEndian.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace orvane {

namespace {

// Copies a match of n bytes from distance d (1..4096) behind out.
inline void CopyMatch(std::uint8_t* outBegin, std::uint8_t* out, std::size_t d, std::size_t n) {
    const std::size_t produced = static_cast<std::size_t>(out - outBegin);
    if (d > produced) {
        // The first bytes come from window positions this stream has not written.
        const std::size_t blanks = std::min(n, d - produced);
        std::memset(out, 0x20, blanks);
        out += blanks;
        n -= blanks;
    }
    const std::uint8_t* from = out - d;
    if (d >= n) {
        std::memcpy(out, from, n);
    } else if (d >= 8) {
        while (n >= 8) {
            std::memcpy(out, from, 8);
            out += 8;
            from += 8;
            n -= 8;
        }
        while (n--)
            *out++ = *from++;
    } else {
        while (n--)
            *out++ = *from++;
    }
}

// The most bytes CopyMatchFast writes past the end of a match.
constexpr std::size_t kOvershoot = 15;

// For a distance d below 8: the index of byte i of the repeating pattern
// among the d bytes before the match (i mod d), and the largest multiple of d
// that is at most 8.
constexpr auto kPatternIndex = [] {
    std::array<std::array<std::uint8_t, 8>, 8> t{};
    for (std::size_t d = 1; d < 8; ++d) {
        for (std::size_t i = 0; i < 8; ++i)
            t[d][i] = static_cast<std::uint8_t>(i % d);
    }
    return t;
}();
constexpr std::array<std::uint8_t, 8> kPatternStep = {0, 8, 8, 6, 8, 5, 6, 7};

// Copies a match of n bytes from distance d (1..4096, d <= bytes already
// written) behind out; may write up to kOvershoot bytes beyond out + n.
inline void CopyMatchFast(std::uint8_t* out, std::size_t d, std::size_t n) {
    std::uint8_t* const end = out + n;
    if (d < 8) {
        // The match repeats the d bytes before it. One 8-byte word holds the
        // pattern's first 8 bytes; stored at every multiple of a whole number
        // of periods, the copies agree where they overlap. Nothing is read
        // back from the bytes being written, which would stall each load
        // until the stores before it have landed.
        const std::uint8_t* pattern = out - d;
        const auto& index = kPatternIndex[d];
        std::uint8_t bytes[8];
        for (std::size_t i = 0; i < 8; ++i)
            bytes[i] = pattern[index[i]];
        std::uint64_t word;
        std::memcpy(&word, bytes, 8);
        const std::size_t step = kPatternStep[d];
        for (std::size_t k = 0; k < n; k += step)
            std::memcpy(out + k, &word, 8);
        return;
    }
    if (d >= 16) {
        const std::uint8_t* from = out - d;
        do {
            std::memcpy(out, from, 16);
            out += 16;
            from += 16;
        } while (out < end);
        return;
    }
    const std::uint8_t* from = out - d;
    do {
        std::memcpy(out, from, 8);
        out += 8;
        from += 8;
    } while (out < end);
}

} // namespace

std::size_t UnpackLZ(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest) {
    if (source.size() < 4)
        return 0;
    const std::uint8_t* s = source.data();
    const std::uint8_t* const sEnd = s + source.size();
    std::int64_t owed = static_cast<std::int32_t>(LoadU32(s));
    s += 4;

    bool extended = false;
    std::size_t r0 = 4078;
    if (sEnd - s >= 4 && LoadU32(s) == kLZExtendedMarker) {
        s += 4;
        extended = true;
        r0 = 273;
    }

    // Nothing fits: stop before a match would memset or memcpy through a null pointer.
    if (dest.empty())
        return 0;

    std::uint8_t* const outBegin = dest.data();
    std::uint8_t* const outEnd = outBegin + dest.size();
    std::uint8_t* out = outBegin;

    // What one group can take at most: source bytes, output bytes (with the
    // overshoot of the last block copy) and unpacked length.
    const std::size_t longest = extended ? 273 : 18;
    const std::ptrdiff_t groupIn = 1 + 8 * (extended ? 3 : 2);
    const std::ptrdiff_t groupOut = static_cast<std::ptrdiff_t>(8 * longest + kOvershoot);
    const std::int64_t groupOwed = static_cast<std::int64_t>(8 * longest);

    while (owed > groupOwed && sEnd - s >= groupIn && outEnd - out >= groupOut) {
        const std::uint8_t flags = *s++;
        if (flags == 0xFF) {
            std::memcpy(out, s, 8);
            out += 8;
            s += 8;
            owed -= 8;
            continue;
        }
        for (int bit = 0; bit < 8; ++bit) {
            if (flags & (1u << bit)) {
                *out++ = *s++;
                --owed;
                continue;
            }
            const std::size_t b0 = s[0];
            const std::size_t b1 = s[1];
            s += 2;
            std::size_t length = (b1 & 0x0F) + 3;
            if (extended && (b1 & 0x0F) == 0x0F)
                length = static_cast<std::size_t>(*s++) + 18;
            const std::size_t position = b0 | ((b1 & 0xF0) << 4);
            const std::size_t produced = static_cast<std::size_t>(out - outBegin);
            std::size_t d = (r0 + produced - position) & 0xFFF;
            if (d == 0)
                d = 4096;
            if (d > produced) {
                CopyMatch(outBegin, out, d, length);
            } else {
                CopyMatchFast(out, d, length);
            }
            out += length;
            owed -= static_cast<std::int64_t>(length);
        }
    }

    while (owed > 0 && s < sEnd) {
        const std::uint8_t flags = *s++;
        if (flags == 0xFF && owed > 8 && sEnd - s >= 8 && outEnd - out >= 8) {
            std::memcpy(out, s, 8);
            out += 8;
            s += 8;
            owed -= 8;
            continue;
        }
        for (int bit = 0; bit < 8 && owed > 0; ++bit) {
            if (flags & (1u << bit)) {
                if (s >= sEnd || out >= outEnd)
                    return static_cast<std::size_t>(out - outBegin);
                *out++ = *s++;
                --owed;
                continue;
            }
            if (sEnd - s < 2)
                return static_cast<std::size_t>(out - outBegin);
            const std::size_t b0 = s[0];
            const std::size_t b1 = s[1];
            s += 2;
            std::size_t length = (b1 & 0x0F) + 3;
            if (extended && (b1 & 0x0F) == 0x0F) {
                if (s >= sEnd)
                    return static_cast<std::size_t>(out - outBegin);
                length = static_cast<std::size_t>(*s++) + 18;
            }
            const std::size_t position = b0 | ((b1 & 0xF0) << 4);
            std::size_t d = (r0 + static_cast<std::size_t>(out - outBegin) - position) & 0xFFF;
            if (d == 0)
                d = 4096;
            const std::size_t room = static_cast<std::size_t>(outEnd - out);
            if (length > room) {
                CopyMatch(outBegin, out, d, room);
                return dest.size();
            }
            CopyMatch(outBegin, out, d, length);
            out += length;
            owed -= static_cast<std::int64_t>(length);
        }
    }
    return static_cast<std::size_t>(out - outBegin);
}

} // namespace orvane
