// Encoders for the video data of a video part: the method byte (bit 7 when the
// method data is LZ-packed) followed by the method data.
//
//   method 2  raw: the rectangle's lines, one after the other
//   method 1  line runs: per line, items of a control byte c; c < 0x80 skips
//             c + 1 pixels, c >= 0x80 copies the next (c & 0x7F) + 1 bytes
//   method 3  as method 1, but a copy item whose first data byte is 0xFF is a
//             sub-run: 0xFF, the first pixel when the count is odd, then items
//             over pixel pairs (k >= 0x80: k & 0x7F pairs follow as they are;
//             k < 0x80: one pair follows, repeated k times)
#pragma once

#include "Bytes.h"
#include "PackLZ.h"

#include "container/VmdLayout.h"

#include <cstdint>
#include <optional>

namespace orvane::testing {

// An 8-bit picture, rows top first, `width` bytes each.
struct Picture {
    int width = 0;
    int height = 0;
    Bytes pixels;

    Picture() = default;
    Picture(int w, int h, std::uint8_t fill = 0);
    std::uint8_t& At(int x, int y) { return pixels[Index(x, y)]; }
    std::uint8_t At(int x, int y) const { return pixels[Index(x, y)]; }

  private:
    std::size_t Index(int x, int y) const {
        return static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
               static_cast<std::size_t>(x);
    }
};

// A part's rectangle in frame pixels, both ends included, as the part entry stores it.
struct Rect {
    std::uint16_t left = 0;
    std::uint16_t top = 0;
    std::uint16_t right = 0;
    std::uint16_t bottom = 0;

    int Width() const { return right - left + 1; }
    int Height() const { return bottom - top + 1; }
    static Rect Whole(const Picture& p);
};

using vmd::VideoMethod;

// The smallest rectangle holding every pixel where `now` differs from `before`
// (same size), or nothing when they are equal.
std::optional<Rect> ChangedRect(const Picture& before, const Picture& now);

// Method data (without the method byte) for `rect` of `now`. For the line-run
// methods, pixels equal in `before` are skipped; without `before` every pixel
// is coded. Decoding it over `before` (or over anything, without) gives `now`
// inside the rectangle.
Bytes EncodeMethodData(VideoMethod method, const Picture& now, const Rect& rect,
                       const Picture* before = nullptr);

// The method byte and the method data, LZ-packed in the given mode (bit 7 set)
// or as they are.
Bytes MakeVideoData(VideoMethod method, const Bytes& methodData,
                    std::optional<LZMode> packing = std::nullopt, const LZOptions& lz = {});

// The video data the encoder settles on for `rect`: of methods 1, 2 and 3,
// each as it is and LZ-packed in either mode, the one with the fewest bytes.
struct VideoChoice {
    VideoMethod method = VideoMethod::Raw;
    std::optional<LZMode> packing;
    Bytes data; // method byte first
};
VideoChoice EncodeSmallest(const Picture& now, const Rect& rect, const Picture& before,
                           const LZOptions& lz = {});

// EncodeMethodData and MakeVideoData in one step.
Bytes EncodeVideo(VideoMethod method, const Picture& now, const Rect& rect,
                  const Picture* before = nullptr, std::optional<LZMode> packing = std::nullopt);

} // namespace orvane::testing
