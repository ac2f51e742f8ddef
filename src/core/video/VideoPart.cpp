// The video part decoder. Video data is a method byte (bit 7: LZ-packed) and
// method data:
//   method 1  line runs: per line, items until the part's width is covered;
//             control c < 0x80 skips c + 1 pixels, c >= 0x80 copies
//             (c & 0x7F) + 1 pixels that follow
//   method 2  raw: PartHeight lines of PartWidth pixels
//   method 3  as 1, but a copy item whose first byte is 0xFF is a sub-run
//             (see UnpackRun)
// Other method numbers draw nothing.
//
// Writes are confined to the frame image as a whole: an item that crosses the
// part's right edge is stored whole and lands on the same frame row or the next
// one, as the format has always behaved; only bytes that would fall outside the
// frame image are dropped. Reads never leave the part's data: data that ends
// before the part is complete ends the part there.
#include "container/TVMD.h"
#include "container/VmdLayout.h"
#include "video/UnpackLZ.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

// Copies n bytes to frame position pos, dropping what falls outside the frame.
inline void PutClipped(std::uint8_t* frame, std::ptrdiff_t frameSize, std::ptrdiff_t pos,
                       const std::uint8_t* src, std::ptrdiff_t n) {
    if (pos < 0) {
        src -= pos;
        n += pos;
        pos = 0;
    }
    if (pos >= frameSize || n <= 0)
        return;
    std::memcpy(frame + pos, src, static_cast<std::size_t>(std::min(n, frameSize - pos)));
}

// Decodes one sub-run (method 3) of n pixels starting at its 0xFF marker into
// the frame image at `outPos`; returns the bytes consumed, marker included, or
// 0 when the sub-run runs past srcEnd. It writes no more than its n pixels:
// an item reaching past them is cut. Writes outside [frameBegin, frameEnd)
// are dropped.
std::size_t UnpackRun(const std::uint8_t* src, const std::uint8_t* srcEnd, std::uint8_t* frameBegin,
                      std::uint8_t* frameEnd, std::ptrdiff_t outPos, std::int32_t n) {
    // Writes stop at the run's own end as well as the frame's: an item that
    // claims more pairs than the run has left costs no more than the run.
    const std::ptrdiff_t runEnd = outPos + n;
    const std::ptrdiff_t writeEnd = std::min<std::ptrdiff_t>(frameEnd - frameBegin, runEnd);
    const std::uint8_t* p = src + 1; // past the 0xFF marker
    if (n & 1) {
        if (p >= srcEnd)
            return 0;
        PutClipped(frameBegin, writeEnd, outPos++, p++, 1);
    }
    const std::int32_t owed = n / 2;
    std::int32_t written = 0;
    do {
        if (p >= srcEnd)
            return 0;
        const std::uint8_t k = *p++;
        if (k & 0x80) {
            const std::ptrdiff_t bytes = 2 * (k & 0x7F);
            if (srcEnd - p < bytes)
                return 0;
            PutClipped(frameBegin, writeEnd, outPos, p, bytes);
            p += bytes;
            outPos += bytes;
            written += k & 0x7F;
        } else {
            if (srcEnd - p < 2)
                return 0;
            // The pair k times: clipped once, then filled.
            const std::ptrdiff_t begin = std::max<std::ptrdiff_t>(outPos, 0);
            const std::ptrdiff_t end = std::min<std::ptrdiff_t>(outPos + 2 * k, writeEnd);
            for (std::ptrdiff_t i = begin; i < end; ++i)
                frameBegin[i] = p[(i - outPos) & 1];
            outPos += 2 * k;
            p += 2;
            written += k;
        }
    } while (written < owed);
    return static_cast<std::size_t>(p - src);
}

} // namespace

void TVMD::DecodeVideoPart(const std::uint8_t* data, const std::uint8_t* dataEnd) {
    if (data >= dataEnd)
        return;
    const std::uint8_t methodByte = *data++;
    const vmd::VideoMethod method = vmd::VideoMethodOf(methodByte);
    switch (method) {
    case vmd::VideoMethod::LineRuns:
    case vmd::VideoMethod::Raw:
    case vmd::VideoMethod::LineRunsWithSubRuns:
        break;
    default:
        return;
    }
    if (FrameBuffer.empty())
        return;
    const std::uint8_t* src = data;
    const std::uint8_t* srcEnd = dataEnd;
    if (methodByte & vmd::kVideoPacked) {
        // Nothing is unpacked that the method cannot use.
        const std::span<std::uint8_t> dest = UnpackBuffer.span().first(static_cast<std::size_t>(
            std::min<std::uint64_t>(PartUsefulBytes(method), UnpackBuffer.size())));
        const std::size_t produced = UnpackLZ({data, dataEnd}, dest);
        src = UnpackBuffer.data();
        srcEnd = src + produced;
    }

    std::uint8_t* const frame = FrameBuffer.data();
    const std::ptrdiff_t frameSize = static_cast<std::ptrdiff_t>(FrameBuffer.size());
    const std::ptrdiff_t stride = facts_.MovieWidth;
    std::ptrdiff_t line = static_cast<std::ptrdiff_t>(PartTop) * stride + PartLeft;

    // Positions only grow: once one lies beyond the frame image, nothing more
    // of the part can land in it, and the part ends there.
    if (method == vmd::VideoMethod::Raw) {
        if (PartWidth <= 0)
            return;
        for (std::int32_t y = 0; y < PartHeight && line < frameSize; ++y, line += stride) {
            if (srcEnd - src < PartWidth) {
                NoteDecodeIssue("a video part's data ends early; it was cut");
                return;
            }
            PutClipped(frame, frameSize, line, src, PartWidth);
            src += PartWidth;
        }
        return;
    }

    for (std::int32_t y = 0; y < PartHeight; ++y, line += stride) {
        std::int32_t x = 0;
        do {
            if (line + x >= frameSize)
                return;
            if (src >= srcEnd) {
                NoteDecodeIssue("a video part's data ends early; it was cut");
                return;
            }
            const std::uint8_t c = *src++;
            if (c < 0x80) {
                x += c + 1;
                continue;
            }
            const std::int32_t n = (c & 0x7F) + 1;
            if (method == vmd::VideoMethod::LineRunsWithSubRuns && src < srcEnd && *src == 0xFF) {
                const std::size_t used =
                    UnpackRun(src, srcEnd, frame, frame + frameSize, line + x, n);
                if (used == 0) {
                    NoteDecodeIssue("a video part's sub-run ends early; it was cut");
                    return;
                }
                src += used;
            } else {
                if (srcEnd - src < n) {
                    NoteDecodeIssue("a video part's data ends early; it was cut");
                    return;
                }
                PutClipped(frame, frameSize, line + x, src, n);
                src += n;
            }
            x += n;
        } while (x < PartWidth);
        if (x > PartWidth)
            return; // an item crossed the right edge: the part ends here
    }
}

void TVMD::DecodeSinglePart(const PartRect& rect, std::size_t unpackBytes, const std::uint8_t* data,
                            const std::uint8_t* dataEnd) {
    PartLeft = rect.left;
    PartTop = rect.top;
    PartWidth = rect.width;
    PartHeight = rect.height;
    if (UnpackBuffer.size() != unpackBytes)
        UnpackBuffer = Buffer(unpackBytes);
    DecodeVideoPart(data, dataEnd);
}

} // namespace orvane
