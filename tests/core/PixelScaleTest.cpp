// Whole-number scaling: picture sizes, the zoom that reaches full HD, which
// surface row each picture row repeats, and the scaled RGB picture.
#include "picture/PixelScale.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace orvane {
namespace {

// ScaledHeight multiplies by the zoom and, for tall pixels, by 6/5, rounding to the nearest row.
TEST(PixelScale, SizesAndTheZoomReachingFullHd) {
    struct Case {
        int height, zoom;
        bool tall;
        int rows;
    };
    const Case sizes[] = {{200, 1, false, 200}, {200, 1, true, 240},
                          {200, 5, true, 1200}, {6, 1, true, 7}, // 7.2 rounds down
                          {7, 1, true, 8},                       // 8.4
                          {3, 1, true, 4},                       // 3.6 rounds up
                          {100, 3, true, 360}};
    for (const Case& c : sizes)
        EXPECT_EQ(ScaledHeight(c.height, c.zoom, c.tall), c.rows) << c.height << " x" << c.zoom;

    struct Reach {
        int height;
        bool tall;
        int zoom;
    };
    // ZoomReaching gives the smallest zoom whose scaled height reaches the target, e.g. 200 tall
    // needs 5 (960 at 4, 1200 at 5).
    const Reach reaches[] = {{200, true, 5},  // 960 at 4, 1200 at 5
                             {200, false, 6}, // 1000 at 5, 1200 at 6
                             {320, false, 4}, {320, true, 3}, {1080, false, 1},
                             {100, false, 8}}; // 800 at 8: out of reach, the largest
    for (const Reach& r : reaches)
        EXPECT_EQ(ZoomReaching(r.height, r.tall, 1080), r.zoom)
            << r.height << (r.tall ? " 4:3" : "");
}

// NearestSourceRow maps every scaled row to a picture row; the rows must never go backwards and
// never leave the picture.
TEST(PixelScale, EverySurfaceRowIsRepeatedEvenlyInOrder) {
    for (const int height : {1, 6, 7, 100, 200}) {
        for (int zoom = 1; zoom <= kMaxShareZoom; ++zoom) {
            for (const bool tall : {false, true}) {
                const int rows = ScaledHeight(height, zoom, tall);
                std::vector<int> times(static_cast<std::size_t>(height), 0);
                int previous = 0;
                for (int j = 0; j < rows; ++j) {
                    const int y = NearestSourceRow(j, height, rows);
                    ASSERT_GE(y, previous) << "rows out of order";
                    ASSERT_LT(y, height);
                    previous = y;
                    ++times[static_cast<std::size_t>(y)];
                }
                // Each row zoom times, or with tall pixels 6/5 of that, rounded either way.
                const int low = tall ? zoom * 6 / 5 : zoom;
                const int high = tall ? (zoom * 6 + 4) / 5 : zoom;
                for (int y = 0; y < height; ++y) {
                    EXPECT_GE(times[static_cast<std::size_t>(y)], low)
                        << height << " x" << zoom << (tall ? " 4:3" : "") << " row " << y;
                    EXPECT_LE(times[static_cast<std::size_t>(y)], high)
                        << height << " x" << zoom << (tall ? " 4:3" : "") << " row " << y;
                }
                // At zoom 5, 6/5 of 5 is exactly 6, so no rounding is left and every row repeats 6
                // times.
                if (tall && zoom == 5) {
                    for (int t : times)
                        EXPECT_EQ(t, 6) << "zoom 5 at 4:3 is exact 5 x 6 blocks";
                }
            }
        }
    }
}

// The 4 x 4 scaled picture is placed at the top left; the spare column and row of the 5 x 5 output
// are black.
TEST(PixelScale, ScaledPictureIsPaddedWithBlack) {
    // 2 x 2 pixels of colours 1..4 at zoom 2 into 5 x 5.
    const std::array<std::uint8_t, 4> indices = {1, 2, 3, 4};
    std::array<std::uint8_t, 768> palette{};
    // Only the red byte of colours 1 to 4 is set, to 10, 20, 30 and 40, so green and blue must
    // come out 0 everywhere.
    for (int i = 1; i <= 4; ++i)
        palette[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>(i * 10);
    // Filled with 0xEE so that any byte the scaler fails to write, padding included, shows up as
    // wrong.
    std::vector<std::uint8_t> out(5 * 5 * 3, 0xEE);
    ScaleToRgb(indices.data(), 2, 2, palette.data(), 2, false, out.data(), 5, 5);
    const int want[5][5] = {{10, 10, 20, 20, 0},
                            {10, 10, 20, 20, 0},
                            {30, 30, 40, 40, 0},
                            {30, 30, 40, 40, 0},
                            {0, 0, 0, 0, 0}};
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            const std::size_t at = static_cast<std::size_t>(y * 5 + x) * 3;
            EXPECT_EQ(out[at], want[y][x]) << x << "," << y;
            EXPECT_EQ(out[at + 1], 0);
            EXPECT_EQ(out[at + 2], 0);
        }
}

} // namespace
} // namespace orvane
