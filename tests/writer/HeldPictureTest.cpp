// Colour pictures held for the palette makers: up to 256 colours as indices,
// more as they came, and always given back as they came.
#include "HeldPicture.h"

#include <gtest/gtest.h>

#include <string>

namespace orvane::encoder {
namespace {

// `pixels` pixels cycling through `colours` colours that differ in every
// component (so that no two collide in any one byte).
Bytes Cycling(std::size_t pixels, std::size_t colours) {
    Bytes rgb;
    for (std::size_t p = 0; p < pixels; ++p) {
        const std::size_t c = p % colours;
        rgb.insert(rgb.end(), {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(c * 7),
                               static_cast<std::uint8_t>(c / 256 + 1)});
    }
    return rgb;
}

TEST(HeldPicture, KeepsAtMost256ColoursAsIndicesAndGivesEveryPictureBack) {
    const struct {
        std::string name;
        Bytes rgb;
        bool indexed;
    } cases[] = {
        {"no pixel", {}, false},
        {"one colour", Cycling(10, 1), true},
        {"256 colours", Cycling(1000, 256), true},
        {"257 colours", Cycling(1000, 257), false},
        {"257th colour on the last pixel",
         [] {
             Bytes rgb = Cycling(999, 256);
             rgb.insert(rgb.end(), {1, 2, 3});
             return rgb;
         }(),
         false},
        {"white and black", {255, 255, 255, 0, 0, 0, 255, 255, 255}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const HeldPicture held = HeldPicture::Hold(c.rgb);
        EXPECT_EQ(held.Indexed(), c.indexed);
        EXPECT_EQ(held.Pixels(), c.rgb.size() / 3);
        EXPECT_EQ(held.Rgb(), c.rgb);
        if (held.Indexed()) {
            EXPECT_EQ(held.Indices().size(), held.Pixels());
        }
    }
}

TEST(HeldPicture, APictureReadAgainIsLoadedEachTimeItIsNeeded) {
    const Bytes rgb = Cycling(300, 300);
    int loads = 0;
    const HeldPicture held = HeldPicture::Reloaded(300, [&] {
        ++loads;
        return rgb;
    });
    EXPECT_FALSE(held.Indexed());
    EXPECT_EQ(held.Pixels(), 300u);
    EXPECT_EQ(held.Rgb(), rgb);
    Bytes scratch;
    EXPECT_EQ(&held.RgbIn(scratch), &scratch);
    EXPECT_EQ(scratch, rgb);
    EXPECT_EQ(loads, 2);

    // A picture held as RGB24 is lent without a copy.
    const HeldPicture kept = HeldPicture::Hold(rgb);
    EXPECT_NE(&kept.RgbIn(scratch), &scratch);
    EXPECT_EQ(kept.RgbIn(scratch), rgb);
}

} // namespace
} // namespace orvane::encoder
