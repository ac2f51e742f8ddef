#include "EventLog.h"
#include "RecordingWindow.h"

#include "engine/DisplaySurface.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

std::vector<std::uint8_t> FramePixels(const TVMD& movie) {
    const auto count = static_cast<std::size_t>(movie.Facts().MovieWidth) *
                       static_cast<std::size_t>(movie.Facts().MovieHeight);
    const auto pixels = movie.Picture().pixels;
    return {pixels.begin(), pixels.begin() + static_cast<std::ptrdiff_t>(count)};
}

std::vector<std::string> SizeEvents(const EventLog& log) {
    std::vector<std::string> sizes;
    for (const std::string& event : log.Events())
        if (event.rfind("size ", 0) == 0)
            sizes.push_back(event);
    return sizes;
}

struct ModeCase {
    DisplayMode mode;
    int width, height;
    const char* sizeEvent;
};

class DisplayModes : public ::testing::TestWithParam<ModeCase> {};

// The window lays the rows out for the mode; what it is given is the frame
// image itself, at the movie's size, with the mode it was taken for.
TEST_P(DisplayModes, HandsTheWindowTheFrameAsTheMovieHoldsItWithItsMode) {
    const ModeCase c = GetParam();
    EventLog log;
    RecordingWindow window(log);
    auto movie = FrameMovie(c.width, c.height);
    DisplaySurface surface;

    PresentFrame(surface, &window, movie.get(), c.mode, true);
    const std::vector<std::uint8_t> firstFrame = FramePixels(*movie);
    EXPECT_EQ(window.LastSurface().pixels, firstFrame);
    // The next frame is the frame image as it is then, nothing kept from before.
    DecodeState next = movie->State();
    for (int i = 0; i < c.width * c.height; ++i)
        next.FrameBuffer.data()[i] = static_cast<std::uint8_t>(255 - i % 200);
    movie->RestoreState(next);
    PresentFrame(surface, &window, movie.get(), c.mode, false);

    EXPECT_EQ(log.Events(), (std::vector<std::string>{c.sizeEvent, "show", "show"}));
    const BitmapInfoHeader& h = surface.DisplayInfo.bmiHeader;
    EXPECT_EQ(h.biSize, 40u);
    EXPECT_EQ(h.biWidth, c.width);
    EXPECT_EQ(h.biHeight, -c.height);
    EXPECT_EQ(h.biPlanes, 1);
    EXPECT_EQ(h.biBitCount, 8);
    EXPECT_EQ(h.biCompression, 0u);
    EXPECT_EQ(h.biClrUsed, 256u);
    EXPECT_EQ(h.biClrImportant, 256u);

    const auto shown = window.LastSurface();
    EXPECT_EQ(shown.width, c.width);
    EXPECT_EQ(shown.height, c.height);
    EXPECT_EQ(shown.mode, c.mode);
    EXPECT_NE(shown.pixels, firstFrame);
    EXPECT_EQ(shown.pixels, FramePixels(*movie));
}

INSTANTIATE_TEST_SUITE_P(
    , DisplayModes,
    ::testing::Values(ModeCase{DisplayMode::Normal, 318, 3, "size 318x3"},
                      ModeCase{DisplayMode::Interlaced, 318, 3, "size 318x3 interlaced"},
                      ModeCase{DisplayMode::DoubleHeight, 318, 3, "size 318x3 double height"},
                      ModeCase{DisplayMode::Normal, 320, 200, "size 320x200"},
                      ModeCase{DisplayMode::Interlaced, 320, 200, "size 320x200 interlaced"},
                      ModeCase{DisplayMode::DoubleHeight, 321, 2, "size 321x2 double height"}),
    [](const auto& info) {
        const ModeCase& c = info.param;
        const char* mode = c.mode == DisplayMode::Normal       ? "Normal"
                           : c.mode == DisplayMode::Interlaced ? "Interlaced"
                                                               : "DoubleHeight";
        return mode + std::to_string(c.width) + "x" + std::to_string(c.height);
    });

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
// moment. Whatever order they arrive in, the window must have been sized for
// the mode of the frame it is given, and switching between the two doubled
// modes keeps the surface (and the window's size).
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

    PresentFrame(surface, &window, movie.get(), c.to, c.resize);

    const std::vector<std::string> sizes = SizeEvents(log);
    ASSERT_EQ(sizes.size(), c.rebuilt ? 2u : 1u);
    EXPECT_EQ(sizes.back() != "size 6x3", IsDoubled(c.to)) << sizes.back();
    EXPECT_EQ(surface.Height(), 3);
    EXPECT_EQ(window.LastSurface().height, 3);
    EXPECT_EQ(window.LastSurface().mode, c.to);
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
