// The display surface: an 8-bit picture the size of the window's client area,
// with a 256-entry colour table, that the frame image is copied into in the
// chosen display mode and that is then shown in the window 1:1.
//
//   Normal size     frame row y -> surface row y
//   Interlaced      frame row y -> surface row 2y, row 2y+1 colour index 0
//   Double height   frame row y -> surface rows 2y and 2y+1
//
// The surface remembers the mode it was built for. The mode flags can change
// on the window's thread at any moment, so PresentFrame takes them once per
// frame, and rebuilds the surface whenever the frame's mode needs a surface of
// another height than the one it has: a frame is never laid out for a mode the
// surface was not built for, whatever order the flags change in.
#pragma once

#include "container/TVMD.h"
#include "platform/DisplayWindow.h"

#include <array>
#include <cstdint>
#include <vector>

namespace orvane {

enum class DisplayMode { Normal, Interlaced, DoubleHeight };

// The mode the flags choose. Both set does not happen (the menu clears one when
// it sets the other); Double height wins if it ever does.
DisplayMode ModeFromFlags(bool interlaced, bool doubleHeight);
inline bool IsDoubled(DisplayMode mode) {
    return mode != DisplayMode::Normal;
}

// The surface's description: a bitmap header as the window system takes it
// (negative height: top row first), then 256 colours of blue, green, red and
// a reserved byte.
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

// Row pitch of a surface `width` pixels wide: the width rounded up to 4 bytes.
std::int32_t DisplayStrideFor(std::int32_t width);

struct DisplaySurface {
    DisplayInfoRecord DisplayInfo;
    std::vector<std::uint8_t> DisplayBitmap; // the pixels; empty when there is no surface
    std::uint8_t* DisplayBits = nullptr;     // top row (null for a surface of no pixels)
    std::int32_t DisplayStride = 0;
    // Whether a surface exists, and what it was built for.
    bool built = false;
    DisplayMode builtMode = DisplayMode::Normal;
    std::int32_t frameWidth = 0;
    std::int32_t frameHeight = 0;
    // The colours the window was last given (what the colour table upload set).
    std::array<std::uint8_t, 256 * 4> uploadedColours{};

    bool Exists() const { return built; }
    // Rows of the surface (the header's height is negative: top row first).
    std::int32_t Height() const { return -DisplayInfo.bmiHeader.biHeight; }
};

// Sizes the window's client area for a frame of width x height in `mode` and
// builds a new surface for it (all colour index 0, colour table all zero).
void SetupDisplay(DisplaySurface& surface, DisplayWindow* window, std::int32_t width,
                  std::int32_t height, DisplayMode mode);

// Shows the surface in the window, after taking its colour table as the
// window's colours when uploadColours is set.
void PaintDisplay(DisplaySurface& surface, DisplayWindow* window, bool uploadColours);

// Shows the movie's current frame image and palette. `mode` and `resize` are
// the display flags as taken for this frame; the surface is (re)built when
// resize is set, when there is none, or when it was built for a frame of
// another size or for a mode of another height. Does nothing without a movie.
void PresentFrame(DisplaySurface& surface, DisplayWindow* window, const TVMD* movie,
                  DisplayMode mode, bool resize);

// Releases the surface; the window keeps showing what it was last given.
void FreeDisplay(DisplaySurface& surface);

} // namespace orvane
