#include "EventLog.h"
#include "RecordingWindow.h"

#include "engine/DisplaySurface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace orvane {
namespace {

using testing::EventLog;
using testing::RecordingWindow;

// A movie object holding a frame image and a palette, as the decoder leaves
// them; no file is needed to show a frame.
std::unique_ptr<TVMD> FrameMovie(int width, int height) {
    MovieFacts facts;
    facts.MovieWidth = width;
    facts.MovieHeight = height;
    auto movie = std::make_unique<TVMD>("", facts);
    DecodeState state = movie->State();
    for (int i = 0; i < width * height; ++i)
        state.FrameBuffer.data()[i] = static_cast<std::uint8_t>(1 + i % 250);
    movie->RestoreState(state);
    return movie;
}

// Changes the movie's palette as a part loading one would.
void ChangePalette(TVMD& movie, const std::function<void(TPalete&)>& change) {
    DecodeState state = movie.State();
    change(state.Palette);
    movie.RestoreState(state);
}

std::uint8_t FramePixel(const TVMD& movie, int x, int y) {
    return movie.Picture().pixels[static_cast<std::size_t>(y * movie.Facts().MovieWidth + x)];
}

struct ModeCase {
    DisplayMode mode;
    int width, height;
    int surfaceHeight, stride;
};

class DisplayModes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(DisplayModes, LaysFrameRowsOutForTheMode) {
    const ModeCase c = GetParam();
    EventLog log;
    RecordingWindow window(log);
    auto movie = FrameMovie(c.width, c.height);
    DisplaySurface surface;

    PresentFrame(surface, &window, movie.get(), c.mode, true);
    // Scribble over what the row copies must rewrite (the odd rows) and what
    // they must never touch (the padding after each row), then show again.
    for (int r = 0; r < surface.Height(); ++r) {
        std::uint8_t* row = surface.DisplayBits + r * surface.DisplayStride;
        for (int x = c.width; x < surface.DisplayStride; ++x)
            row[x] = 0xEE;
        if (r % 2 == 1)
            std::fill(row, row + c.width, std::uint8_t{0x55});
    }
    PresentFrame(surface, &window, movie.get(), c.mode, false);

    const std::string size =
        "size " + std::to_string(c.width) + "x" + std::to_string(c.surfaceHeight);
    EXPECT_EQ(log.Events(), (std::vector<std::string>{size, "show", "show"}));
    EXPECT_EQ(surface.DisplayStride, c.stride);
    const BitmapInfoHeader& h = surface.DisplayInfo.bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, -c.surfaceHeight);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 256u);

    for (int r = 0; r < c.surfaceHeight; ++r) {
        const std::uint8_t* row = surface.DisplayBits + r * surface.DisplayStride;
        for (int x = 0; x < c.width; ++x) {
            std::uint8_t want = 0;
            if (c.mode == DisplayMode::Normal)
                want = FramePixel(*movie, x, r);
            else if (r % 2 == 0 || c.mode == DisplayMode::DoubleHeight)
                want = FramePixel(*movie, x, r / 2);
            ASSERT_EQ(row[x], want) << "surface row " << r << " column " << x;
        }
        for (int x = c.width; x < surface.DisplayStride; ++x)
            ASSERT_EQ(row[x], 0xEE) << "padding of surface row " << r << " was written";
    }
    const auto shown = window.LastSurface();
    EXPECT_EQ(shown.width, c.width);
    EXPECT_EQ(shown.height, c.surfaceHeight);
}

INSTANTIATE_TEST_SUITE_P(, DisplayModes,
                         ::testing::Values(ModeCase{DisplayMode::Normal, 318, 3, 3, 320},
                                           ModeCase{DisplayMode::Interlaced, 318, 3, 6, 320},
                                           ModeCase{DisplayMode::DoubleHeight, 318, 3, 6, 320},
                                           ModeCase{DisplayMode::Normal, 320, 200, 200, 320},
                                           ModeCase{DisplayMode::Interlaced, 320, 200, 400, 320},
                                           ModeCase{DisplayMode::DoubleHeight, 321, 2, 4, 324}));

TEST(DisplaySurface, ConvertsThePaletteIntoTheColourTable) {
    EventLog log;
    RecordingWindow window(log);
    auto movie = FrameMovie(4, 2);
    const std::uint8_t entries[][3] = {{63, 32, 0}, {64, 100, 1}, {0, 0, 0}};
    ChangePalette(*movie, [&](TPalete& palette) {
        for (int i = 0; i < 3; ++i)
            palette.SetEntries(i, 1, 0, entries[i]);
        palette.Entries[4 * 0 + 3] = 0x77; // the palette's flags byte is not a colour
    });

    DisplaySurface surface;
    PresentFrame(surface, &window, movie.get(), DisplayMode::Normal, true);

    const auto& colours = window.LastSurface().colours;
    // blue, green, red, reserved
    EXPECT_EQ(colours[0], 0);
    EXPECT_EQ(colours[1], 128);
    EXPECT_EQ(colours[2], 252);
    EXPECT_EQ(colours[3], 0);
    // 64 and 100 keep the low 8 bits of four times their value.
    EXPECT_EQ(colours[4], 4);
    EXPECT_EQ(colours[5], 144);
    EXPECT_EQ(colours[6], 0);
    EXPECT_EQ(colours[7], 0);
}

TEST(DisplaySurface, PaletteChangesShowWithTheNextFrame) {
    EventLog log;
    RecordingWindow window(log);
    auto movie = FrameMovie(4, 2);
    DisplaySurface surface;
    PresentFrame(surface, &window, movie.get(), DisplayMode::Normal, true);
    const std::uint8_t red[3] = {63, 0, 0};
    ChangePalette(*movie, [&](TPalete& palette) { palette.SetEntries(7, 1, 0, red); });
    PresentFrame(surface, &window, movie.get(), DisplayMode::Normal, false);
    EXPECT_EQ(window.LastSurface().colours[4 * 7 + 2], 252);
}

// The mode flags and the resize flag come from the window's thread at any
// moment. Whatever order they arrive in, the rows of a frame must fit the
// surface, and switching between the two doubled modes keeps the surface.
struct SwitchCase {
    const char* name;
    DisplayMode from;
    DisplayMode to;
    bool resize;
    bool rebuilt;
};

class ModeSwitches : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(ModeSwitches, RebuildOnlyWhenTheSurfaceNoLongerFits) {
    const SwitchCase c = GetParam();
    EventLog log;
    RecordingWindow window(log);
    auto movie = FrameMovie(6, 3);
    DisplaySurface surface;
    PresentFrame(surface, &window, movie.get(), c.from, true);
    const std::uint8_t* before = surface.DisplayBits;

    PresentFrame(surface, &window, movie.get(), c.to, c.resize);

    EXPECT_EQ(log.Count("size 6x6") + log.Count("size 6x3"), c.rebuilt ? 2u : 1u);
    if (!c.rebuilt) {
        EXPECT_EQ(surface.DisplayBits, before);
    }
    EXPECT_EQ(surface.Height(), IsDoubled(c.to) ? 6 : 3);
    EXPECT_EQ(window.LastSurface().height, IsDoubled(c.to) ? 6 : 3);
}

INSTANTIATE_TEST_SUITE_P(
    , ModeSwitches,
    ::testing::Values(
        SwitchCase{"InterlacedToDoubleHeight", DisplayMode::Interlaced, DisplayMode::DoubleHeight,
                   false, false},
        SwitchCase{"DoubleHeightToInterlaced", DisplayMode::DoubleHeight, DisplayMode::Interlaced,
                   false, false},
        SwitchCase{"NormalToInterlaced", DisplayMode::Normal, DisplayMode::Interlaced, true, true},
        // The resize request was taken by an earlier frame, before the mode
        // flag changed: the surface is rebuilt all the same.
        SwitchCase{"DoubledModeWithoutResize", DisplayMode::Normal, DisplayMode::DoubleHeight,
                   false, true},
        SwitchCase{"NormalWithoutResize", DisplayMode::Interlaced, DisplayMode::Normal, false,
                   true},
        SwitchCase{"ResizeInTheSameMode", DisplayMode::Normal, DisplayMode::Normal, true, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DisplaySurface, WithoutAMovieNothingHappens) {
    EventLog log;
    RecordingWindow window(log);
    DisplaySurface surface;
    PresentFrame(surface, &window, nullptr, DisplayMode::Interlaced, true);
    EXPECT_TRUE(log.Events().empty());
    EXPECT_FALSE(surface.Exists());
}

TEST(DisplaySurface, AFreedSurfaceIsBuiltAgainForTheNextFrame) {
    EventLog log;
    RecordingWindow window(log);
    auto movie = FrameMovie(4, 2);
    DisplaySurface surface;
    PresentFrame(surface, &window, movie.get(), DisplayMode::Normal, true);
    FreeDisplay(surface);
    EXPECT_FALSE(surface.Exists());
    PresentFrame(surface, &window, movie.get(), DisplayMode::Normal, false);
    EXPECT_EQ(log.Events(), (std::vector<std::string>{"size 4x2", "show", "size 4x2", "show"}));
}

} // namespace
} // namespace orvane
