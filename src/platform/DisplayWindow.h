// What the playback thread does to the main window. Every call returns at once:
// an implementation copies what it needs and hands it to the window's thread,
// so the playback thread never waits for the window (and a stop, which holds
// the window's thread, can never deadlock with it).
#pragma once

#include <cstdint>

namespace orvane {

class DisplayWindow {
  public:
    virtual ~DisplayWindow() = default;

    // Gives the window a client area of width x height pixels, keeping its place.
    virtual void SetClientSize(int width, int height) = 0;

    // Shows an 8-bit surface 1:1 at the client area's top-left corner: `height`
    // rows of `width` colour indices, `stride` bytes apart, top row first;
    // `colourTable` holds 256 entries of blue, green, red, reserved.
    virtual void ShowSurface(const std::uint8_t* rows, int width, int height, int stride,
                             const std::uint8_t* colourTable) = 0;
};

} // namespace orvane
