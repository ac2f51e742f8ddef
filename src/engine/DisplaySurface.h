// The display surface: what the window is given for each frame. The frame
// image goes to the window as the movie holds it, at the movie's size, with a
// 256-entry colour table made from the palette and the display mode the frame
// was taken for; the window lays the rows out for that mode (DisplayWindow.h).
//
// The surface remembers the mode it was built for. The mode flags can change
// on the window's thread at any moment, so PresentFrame takes them once per
// frame, and rebuilds the surface (sizing the window's client area again)
// whenever the frame's mode needs a client area of another height than the
// one it has: a frame is never shown in a mode the window was not sized for,
// whatever order the flags change in.
#pragma once

#include "container/TVMD.h"
#include "platform/DisplayWindow.h"

#include <array>
#include <cstdint>

namespace orvane {

inline bool IsDoubled(DisplayMode mode) {
    return mode != DisplayMode::Normal;
}

// The surface's description: a bitmap header as the window system takes it
// (negative height: top row first) for the movie's frame image, then 256
// colours of blue, green, red and a reserved byte.
struct BitmapInfoHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 8;
    std::uint32_t biCompression = 0; // uncompressed RGB
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 256;
    std::uint32_t biClrImportant = 256;
};

struct DisplayInfoRecord {
    BitmapInfoHeader bmiHeader;
    std::array<std::uint8_t, 256 * 4> bmiColors{};
};

struct DisplaySurface {
    DisplayInfoRecord DisplayInfo;
    // Whether a surface exists, and what it was built for.
    bool built = false;
    DisplayMode builtMode = DisplayMode::Normal;

    bool Exists() const { return built; }
    std::int32_t Width() const { return DisplayInfo.bmiHeader.biWidth; }
    // Rows of the frame image (the header's height is negative: top row first).
    std::int32_t Height() const { return -DisplayInfo.bmiHeader.biHeight; }
};

// Sizes the window's client area for a frame of width x height in `mode` and
// builds a new surface for it (colour table all zero).
void SetupDisplay(DisplaySurface& surface, DisplayWindow* window, std::int32_t width,
                  std::int32_t height, DisplayMode mode);

// Shows the movie's current frame image and palette. `mode` and `resize` are
// the display flags as taken for this frame; the surface is (re)built when
// resize is set, when there is none, or when it was built for a frame of
// another size or for a mode of another height. Does nothing without a movie.
void PresentFrame(DisplaySurface& surface, DisplayWindow* window, const TVMD* movie,
                  DisplayMode mode, bool resize);

// Releases the surface; the window keeps showing what it was last given.
void FreeDisplay(DisplaySurface& surface);

} // namespace orvane
