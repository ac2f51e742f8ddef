#include "Dither.h"

#include <algorithm>
#include <limits>

namespace orvane::encode {
namespace {

// A pixel's diffused error is held to this much (x16) a component, so that a
// run of colours the palette cannot show does not smear across the picture.
constexpr int kMaxError = 16 * 16;

} // namespace

Ditherer::Ditherer(const encoder::Palette& palette, unsigned count)
    : cache_(std::size_t{1} << 18, -1) {
    count = std::clamp(count, 1u, 256u);
    shown_.reserve(3 * std::size_t{count});
    for (std::size_t i = 0; i < 3 * std::size_t{count}; ++i)
        shown_.push_back(palette[i] * 4);
}

std::uint8_t Ditherer::Nearest(int r, int g, int b) {
    const std::size_t key = static_cast<std::size_t>((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2));
    std::int16_t& hit = cache_[key];
    if (hit >= 0)
        return static_cast<std::uint8_t>(hit);
    // The middle of the colours this key stands for.
    const int cr = (r & ~3) + 2, cg = (g & ~3) + 2, cb = (b & ~3) + 2;
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (std::size_t e = 0; 3 * e < shown_.size(); ++e) {
        const int dr = shown_[3 * e] - cr, dg = shown_[3 * e + 1] - cg, db = shown_[3 * e + 2] - cb;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = static_cast<int>(e);
        }
    }
    hit = static_cast<std::int16_t>(best);
    return static_cast<std::uint8_t>(best);
}

void Ditherer::Map(const encoder::Bytes& rgb, encoder::Picture& picture) {
    const auto w = static_cast<std::size_t>(picture.width);
    const auto h = static_cast<std::size_t>(picture.height);
    // Row y's error sits in one half, row y + 1's in the other; each row has
    // a pixel of margin on both sides.
    const std::size_t stride = 3 * (w + 2);
    error_.assign(2 * stride, 0);
    for (std::size_t y = 0; y < h; ++y) {
        int* here = error_.data() + (y % 2) * stride + 3;
        int* below = error_.data() + ((y + 1) % 2) * stride + 3;
        std::fill(below - 3, below - 3 + stride, 0);
        const bool leftward = y % 2 == 1;
        const std::ptrdiff_t step = leftward ? -1 : 1;
        for (std::size_t i = 0; i < w; ++i) {
            const std::size_t x = leftward ? w - 1 - i : i;
            const std::uint8_t* in = &rgb[3 * (y * w + x)];
            int* e = here + 3 * static_cast<std::ptrdiff_t>(x);
            int want[3];
            for (std::size_t k = 0; k < 3; ++k)
                want[k] =
                    std::clamp(in[k] + (std::clamp(e[k], -kMaxError, kMaxError) + 8) / 16, 0, 255);
            const std::uint8_t index = Nearest(want[0], want[1], want[2]);
            picture.pixels[y * w + x] = index;
            for (std::size_t k = 0; k < 3; ++k) {
                const int error = want[k] - shown_[3 * std::size_t{index} + k];
                e[3 * step + static_cast<std::ptrdiff_t>(k)] += error * 7;
                int* b =
                    below + 3 * static_cast<std::ptrdiff_t>(x) + static_cast<std::ptrdiff_t>(k);
                b[-3 * step] += error * 3;
                b[0] += error * 5;
                b[3 * step] += error;
            }
        }
    }
}

} // namespace orvane::encode
