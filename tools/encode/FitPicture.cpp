/*
 * Scales an RGB24 picture by one factor so that it fits inside the movie's size. The result is
 * centred on a black canvas of the movie's size, and each output pixel is the rounded mean of the
 * block of input pixels it covers.
 */
#include "FitPicture.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace orvane::encode {

encoder::Bytes ScaleToFit(const encoder::Bytes& rgb, int w, int h, int movieW, int movieH) {
    // The smaller ratio wins. For example, 640x480 into 320x200 uses 0.4167, giving 267x200 placed
    // at x0 = 26, y0 = 0.
    const double scale = std::min(static_cast<double>(movieW) / w, static_cast<double>(movieH) / h);
    const int sw = std::max(1, static_cast<int>(std::lround(w * scale)));
    const int sh = std::max(1, static_cast<int>(std::lround(h * scale)));
    const int x0 = (movieW - sw) / 2;
    const int y0 = (movieH - sh) / 2;
    encoder::Bytes out(static_cast<std::size_t>(movieW) * static_cast<std::size_t>(movieH) * 3, 0);
    // Each output pixel averages the input pixels its area covers.
    for (int y = 0; y < sh; ++y) {
        const int ya = y * h / sh;
        // At least one row is taken even when enlarging, where several outputs share one input
        // row, so a block is never empty and n is never zero.
        const int yb = std::max(ya + 1, (y + 1) * h / sh);
        for (int x = 0; x < sw; ++x) {
            const int xa = x * w / sw;
            const int xb = std::max(xa + 1, (x + 1) * w / sw);
            unsigned sum[3] = {0, 0, 0};
            for (int yy = ya; yy < yb; ++yy)
                for (int xx = xa; xx < xb; ++xx)
                    for (int c = 0; c < 3; ++c)
                        sum[c] += rgb[(static_cast<std::size_t>(yy) * static_cast<std::size_t>(w) +
                                       static_cast<std::size_t>(xx)) *
                                          3 +
                                      static_cast<std::size_t>(c)];
            const unsigned n = static_cast<unsigned>((yb - ya) * (xb - xa));
            for (int c = 0; c < 3; ++c)
                out[(static_cast<std::size_t>(y0 + y) * static_cast<std::size_t>(movieW) +
                     static_cast<std::size_t>(x0 + x)) *
                        3 +
                    static_cast<std::size_t>(c)] = static_cast<std::uint8_t>((sum[c] + n / 2) / n);
        }
    }
    return out;
}

} // namespace orvane::encode
