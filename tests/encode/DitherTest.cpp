// Error diffusion onto a palette: colours the palette shows come out exact,
// others average out to themselves, and pictures of any shape are mapped whole.
#include "Dither.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::encode {
namespace {

using encoder::Bytes;
using encoder::Palette;
using encoder::Picture;

// Greys 0, 4, ..., 252 in entries 0..63.
Palette Greys() {
    Palette p{};
    for (std::size_t e = 0; e < 64; ++e)
        p[3 * e] = p[3 * e + 1] = p[3 * e + 2] = static_cast<std::uint8_t>(e);
    return p;
}

Bytes Flat(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    Bytes rgb;
    for (int i = 0; i < w * h; ++i)
        rgb.insert(rgb.end(), {r, g, b});
    return rgb;
}

TEST(Ditherer, ColoursThePaletteShowsAreExact) {
    Ditherer ditherer(Greys(), 64);
    Bytes rgb;
    for (int i = 0; i < 64 * 8; ++i) {
        const auto v = static_cast<std::uint8_t>(4 * ((i * 37) % 64));
        rgb.insert(rgb.end(), {v, v, v});
    }
    Picture picture(64, 8);
    ditherer.Map(rgb, picture);
    for (std::size_t p = 0; p < picture.pixels.size(); ++p)
        ASSERT_EQ(4 * picture.pixels[p], rgb[3 * p]) << "pixel " << p;
}

TEST(Ditherer, AColourBetweenEntriesAveragesOutToItself) {
    // Greys 16 apart: a grey between two becomes a pattern of both in the right share.
    Palette steps{};
    for (std::size_t e = 0; e < 16; ++e)
        steps[3 * e] = steps[3 * e + 1] = steps[3 * e + 2] = static_cast<std::uint8_t>(4 * e);
    for (const std::uint8_t grey : {37, 130, 201, 250}) {
        SCOPED_TRACE(static_cast<int>(grey));
        Ditherer ditherer(steps, 16);
        Picture picture(64, 64);
        ditherer.Map(Flat(64, 64, grey, grey, grey), picture);
        double sum = 0;
        for (std::uint8_t index : picture.pixels)
            sum += index * 16.0;
        EXPECT_NEAR(sum / static_cast<double>(picture.pixels.size()), std::min<int>(grey, 240),
                    1.0);
    }
}

TEST(Ditherer, MapsPicturesOfEveryShapeWhole) {
    const struct { int w, h; } shapes[] = {{1, 1}, {1, 9}, {9, 1}, {2, 2}, {7, 5}};
    for (const auto& s : shapes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        Ditherer ditherer(Greys(), 64);
        Picture picture(s.w, s.h, 0xEE);
        ditherer.Map(Flat(s.w, s.h, 130, 131, 129), picture);
        for (std::uint8_t index : picture.pixels)
            EXPECT_TRUE(index == 32 || index == 33) << static_cast<int>(index);
    }
}

} // namespace
} // namespace orvane::encode
