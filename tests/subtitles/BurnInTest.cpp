/*
 * These tests cover burning a text layer into an 8-bit paletted picture. BurnPicture copies the
 * text colours into palette entries the picture does not use, rewrites the pixels under the text,
 * and reports the colour error in a BurnError. PlanTextColours decides which free entry gets which
 * colour, and BurnLayer clips a layer to the picture. Scene builds a picture that uses only its
 * first N entries and Text builds a fixed outlined layer, so each result can be compared with an
 * untouched copy.
 */
#include "subtitles/BurnIn.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::subtitles {
namespace {

// The picture is 64 x 32, so the text box from Text(), (10, 8) to (40, 20), lies wholly inside it.
constexpr int kW = 64, kH = 32;

// A picture of a blue/green gradient over entries 0..`usedEntries`-1 whose
// palette holds distinct dark colours; the rest of the palette is grey junk.
struct Scene {
    // One palette index per pixel, 64 * 32 = 2048 bytes, in rows from the top.
    std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(kW * kH);
    Palette6 palette{};
    explicit Scene(int usedEntries) {
        for (int i = 0; i < 256; ++i) {
            // Components stay small (red at most 3, green at most 39, blue at most 59), so no
            // entry equals the 63, 63, 63 that the fill check below looks for.
            palette[3 * i] = static_cast<std::uint8_t>(i % 4);
            palette[3 * i + 1] = static_cast<std::uint8_t>((i * 7) % 40);
            palette[3 * i + 2] = static_cast<std::uint8_t>((i * 3) % 50 + 10);
        }
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                // Indices wrap at usedEntries, so entries from usedEntries to 255 never appear.
                // With 40 entries, pixel (5, 1) gets (5 + 64) % 40 = 29.
                pixels[static_cast<std::size_t>(y * kW + x)] =
                    static_cast<std::uint8_t>((x + y * kW) % usedEntries);
            }
        }
    }
};

// White text with a black outline over a box at (10, 8), 30 x 12: an
// outlined bar, anti-aliased at its ends.
TextLayer Text() {
    TextLayer layer;
    layer.x = 10;
    layer.y = 8;
    layer.width = 30;
    layer.height = 12;
    layer.rgba.assign(30 * 12 * 4, 0);
    for (int y = 0; y < 12; ++y) {
        for (int x = 0; x < 30; ++x) {
            // A two-pixel border is the black outline; x 2..27 and y 2..9 (26 x 8 pixels) are the
            // white fill.
            const bool edge = x < 2 || x >= 28 || y < 2 || y >= 10;
            // The first and last columns are half covered, which gives the anti-aliased ends.
            const std::uint8_t a = (x == 0 || x == 29) ? 128 : 255;
            const std::uint8_t v = edge ? 0 : 255;
            std::uint8_t* p = &layer.rgba[static_cast<std::size_t>((y * 30 + x) * 4)];
            // Colour is stored premultiplied by alpha: an outline pixel is 0 at any alpha, and a
            // fill pixel is 255 * 255 / 255 = 255.
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(v * a / 255);
            p[3] = a;
        }
    }
    // The fill's fourth value is its 26 x 8 interior pixel count scaled by 255.
    layer.colours = {{255, 255, 255, 26 * 8 * 255}, {0, 0, 0, 150 * 255}};
    return layer;
}

bool InBox(int x, int y) {
    // Matches the layer box: x from 10 to 39, y from 8 to 19.
    return x >= 10 && x < 40 && y >= 8 && y < 20;
}

TEST(BurnIn, FreeEntriesTakeTheTextColoursAndNothingOutsideTheTextChanges) {
    struct Case {
        const char* name;
        int usedEntries;
        bool expectPlan;
        double maxRms;
    };
    // With 40 used entries, 216 are free, so a plan is made and the error stays small. With all
    // 256 used, no entry can change, so the plan is empty and the error is large.
    for (const Case c :
         {Case{"free entries", 40, true, 4.0}, Case{"full palette", 256, false, 150.0}}) {
        SCOPED_TRACE(c.name);
        Scene scene(c.usedEntries);
        // The copy is taken before burning, so both the palette and the pixels can be compared
        // afterwards.
        const Scene original = scene;
        NearestEntry nearest;
        BurnError error;
        const TextLayer layer = Text();
        const auto plan = BurnPicture(layer, kW, kH, scene.pixels, scene.palette, nearest, &error);
        // A plan exists exactly when free entries exist.
        EXPECT_EQ(!plan.empty(), c.expectPlan);
        // Only unused entries changed, and only pixels under the text.
        for (int i = 0; i < 256; ++i) {
            const bool changed =
                !std::equal(scene.palette.begin() + 3 * i, scene.palette.begin() + 3 * i + 3,
                            original.palette.begin() + 3 * i);
            if (changed) {
                // Any changed entry must be one the picture never uses.
                EXPECT_GE(i, c.usedEntries) << "entry " << i << " is used by the picture";
            }
        }
        int changedPixels = 0;
        for (int y = 0; y < kH; ++y) {
            for (int x = 0; x < kW; ++x) {
                const auto i = static_cast<std::size_t>(y * kW + x);
                // Pixels outside the box must keep their index; those inside are only counted.
                if (!InBox(x, y)) {
                    EXPECT_EQ(scene.pixels[i], original.pixels[i]) << x << "," << y;
                }
                changedPixels += scene.pixels[i] != original.pixels[i];
            }
        }
        // More than 200 of the 360 box pixels must take a new index.
        EXPECT_GT(changedPixels, 200) << "the text is there";
        // The error counts each layer pixel once: 30 * 12 = 360.
        EXPECT_EQ(error.pixels, 30u * 12u);
        EXPECT_LE(error.Rms(), c.maxRms);
        // The fill is white wherever a white entry exists.
        const std::uint8_t fill = scene.pixels[static_cast<std::size_t>(14 * kW + 20)];
        if (c.expectPlan) {
            // White in 6-bit components is 63 for each of the three.
            EXPECT_EQ(scene.palette[3 * fill], 63);
            EXPECT_EQ(scene.palette[3 * fill + 1], 63);
            EXPECT_EQ(scene.palette[3 * fill + 2], 63);
        } else {
            EXPECT_GE(fill, 0);
            // With no entry near white, the worst per-component error must exceed 100.
            EXPECT_GT(error.maxComponent, 100.0) << "no entry comes near white";
        }
    }
}

TEST(BurnIn, PlanPutsFillOutlineThenTheMiddleStepFirst) {
    EntryUse used{};
    used.fill(true);
    // Only entries 7, 9 and 200 are free.
    used[7] = used[9] = used[200] = false;
    // The fill is white with weight 10, then the outline is black with weight 5.
    const auto plan = PlanTextColours(used, {{255, 255, 255, 10}, {0, 0, 0, 5}});
    ASSERT_EQ(plan.size(), 3u);
    // The fill takes the lowest free entry, 7, and the outline follows. The last free entry, 200,
    // gets the step midway between white and black.
    EXPECT_EQ(plan[0].index, 7);
    EXPECT_EQ(plan[0].rgb6, (std::array<std::uint8_t, 3>{63, 63, 63}));
    EXPECT_EQ(plan[1].rgb6, (std::array<std::uint8_t, 3>{0, 0, 0}));
    EXPECT_EQ(plan[2].index, 200);
    EXPECT_EQ(plan[2].rgb6, (std::array<std::uint8_t, 3>{32, 32, 32}));
    used.fill(true);
    // With no free entry there is nothing to plan, so the result is empty.
    EXPECT_TRUE(PlanTextColours(used, {{255, 255, 255, 10}}).empty());
}

TEST(BurnIn, TextReachingPastThePictureIsClipped) {
    Scene scene(40);
    TextLayer layer = Text();
    // At x = 59 only columns 59..63 (5) fall inside. At y = -4 only rows 0..7 (8) do, so 5 * 8 =
    // 40 pixels are burned.
    layer.x = kW - 5;
    layer.y = -4;
    NearestEntry nearest;
    const BurnError e = BurnLayer(layer, kW, kH, scene.pixels, scene.palette, nearest);
    EXPECT_EQ(e.pixels, 5u * 8u);
}

} // namespace
} // namespace orvane::subtitles
