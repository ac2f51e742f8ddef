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
#include "video/UnpackLZ.h"

#include "container/ByteReader.h"

#include <algorithm>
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
        while (n--) *out++ = *from++;
    } else {
        while (n--) *out++ = *from++;
    }
}

} // namespace

std::size_t UnpackLZ(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest) {
    if (source.size() < 4) return 0;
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
    if (dest.empty()) return 0;

    std::uint8_t* const outBegin = dest.data();
    std::uint8_t* const outEnd = outBegin + dest.size();
    std::uint8_t* out = outBegin;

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
                if (s >= sEnd || out >= outEnd) return static_cast<std::size_t>(out - outBegin);
                *out++ = *s++;
                --owed;
                continue;
            }
            if (sEnd - s < 2) return static_cast<std::size_t>(out - outBegin);
            const std::size_t b0 = s[0];
            const std::size_t b1 = s[1];
            s += 2;
            std::size_t length = (b1 & 0x0F) + 3;
            if (extended && (b1 & 0x0F) == 0x0F) {
                if (s >= sEnd) return static_cast<std::size_t>(out - outBegin);
                length = static_cast<std::size_t>(*s++) + 18;
            }
            const std::size_t position = b0 | ((b1 & 0xF0) << 4);
            std::size_t d = (r0 + static_cast<std::size_t>(out - outBegin) - position) & 0xFFF;
            if (d == 0) d = 4096;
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
