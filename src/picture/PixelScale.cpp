/*
 * Scales palette-indexed pictures by an integer zoom, optionally stretching the height by 6/5 for
 * tall pixels. ScaledHeight gives the output row count, and NearestSourceRow maps each output row
 * back to a source row. Both scalers widen each source row once and copy it to the following
 * output rows that map to the same row. ScaleToRgb writes colours through a palette into a padded
 * frame, while ScaleIndices writes bare indices.
 */
#include "PixelScale.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {
constexpr int kTallNumerator = 6;
constexpr int kTallDenominator = 5;
} // namespace

// With tall pixels, height 200 at zoom 2 gives 400 rows; 400 times 12, plus 5, over 10 gives 480.
// Height 199 at zoom 1 gives 239 for 238.8.
int ScaledHeight(int height, int zoom, bool tallPixels) {
    const std::int64_t rows = static_cast<std::int64_t>(height) * zoom;
    if (!tallPixels)
        return static_cast<int>(rows);
    // Rounded to the nearest row.
    return static_cast<int>((rows * kTallNumerator * 2 + kTallDenominator) /
                            (2 * kTallDenominator));
}

// Row 5 of 240 from a 200-row source: 11 × 200 / 480 gives 4. The min keeps the result inside the
// source.
int NearestSourceRow(int row, int height, int scaledHeight) {
    if (scaledHeight <= 0)
        return 0;
    // Picture row j covers [j * height, (j + 1) * height) in units of
    // 1 / (height * scaledHeight) of the picture; its middle falls in
    // surface row (2j + 1) * height / (2 * scaledHeight).
    const std::int64_t middle = (2 * static_cast<std::int64_t>(row) + 1) * height;
    const auto y = static_cast<int>(middle / (2 * static_cast<std::int64_t>(scaledHeight)));
    return std::min(y, height - 1);
}

// Returns the smallest zoom below maxZoom that reaches rows. maxZoom is returned even when it
// falls short.
int ZoomReaching(int height, bool tallPixels, int rows, int maxZoom) {
    for (int zoom = 1; zoom < maxZoom; ++zoom)
        if (ScaledHeight(height, zoom, tallPixels) >= rows)
            return zoom;
    return maxZoom;
}

// Requires outWidth of at least width × zoom, and three palette bytes for every index used.
void ScaleToRgb(const std::uint8_t* indices, int width, int height, const std::uint8_t* palette,
                int zoom, bool tallPixels, std::uint8_t* out, int outWidth, int outHeight) {
    const int rows = ScaledHeight(height, zoom, tallPixels);
    const auto outStride = static_cast<std::size_t>(outWidth) * 3;
    const auto pictureBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(zoom) * 3;
    // Each surface row is widened once and copied to every picture row that
    // shows it.
    int widened = -1;
    const std::uint8_t* widenedRow = nullptr;
    for (int j = 0; j < outHeight; ++j) {
        std::uint8_t* line = out + static_cast<std::size_t>(j) * outStride;
        // Rows below the scaled picture are blacked out.
        if (j >= rows) {
            std::memset(line, 0, outStride);
            continue;
        }
        const int y = NearestSourceRow(j, height, rows);
        // widenedRow points at an earlier output line, so the copy reads pixels already written.
        if (y == widened) {
            std::memcpy(line, widenedRow, pictureBytes);
        } else {
            const std::uint8_t* source =
                indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            std::uint8_t* px = line;
            for (int x = 0; x < width; ++x) {
                const std::uint8_t* c = palette + source[x] * 3u;
                for (int i = 0; i < zoom; ++i, px += 3) {
                    px[0] = c[0];
                    px[1] = c[1];
                    px[2] = c[2];
                }
            }
            widened = y;
            widenedRow = line;
        }
        // The strip to the right of the picture is zeroed on every drawn row.
        std::memset(line + pictureBytes, 0, outStride - pictureBytes);
    }
}

// out holds ScaledHeight rows of width × zoom bytes, with no padding.
void ScaleIndices(const std::uint8_t* indices, int width, int height, int zoom, bool tallPixels,
                  std::uint8_t* out) {
    const int rows = ScaledHeight(height, zoom, tallPixels);
    const auto outWidth = static_cast<std::size_t>(width) * static_cast<std::size_t>(zoom);
    int widened = -1;
    const std::uint8_t* widenedRow = nullptr;
    for (int j = 0; j < rows; ++j) {
        std::uint8_t* line = out + static_cast<std::size_t>(j) * outWidth;
        const int y = NearestSourceRow(j, height, rows);
        if (y == widened) {
            std::memcpy(line, widenedRow, outWidth);
            continue;
        }
        const std::uint8_t* source =
            indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = 0; x < width; ++x)
            std::memset(line + static_cast<std::size_t>(x) * static_cast<std::size_t>(zoom),
                        source[x], static_cast<std::size_t>(zoom));
        widened = y;
        widenedRow = line;
    }
}

} // namespace orvane
