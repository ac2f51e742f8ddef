// What the playback thread does to the main window. Every call returns at once:
// an implementation copies what it needs and hands it to the window's thread,
// so the playback thread never waits for the window (and a stop, which holds
// the window's thread, can never deadlock with it).
#pragma once

#include <cstdint>

namespace orvane {

// How the window lays a movie picture's rows out:
//
//   Normal size     picture row y -> row y
//   Interlaced      picture row y -> row 2y, row 2y+1 colour index 0
//   Double height   picture row y -> rows 2y and 2y+1
enum class DisplayMode { Normal, Interlaced, DoubleHeight };

// A frame as the movie holds it, handed to the window with the display mode
// it was taken for: the window shows it in that mode, whatever the mode flags
// say by the time it arrives.
struct MoviePicture {
    // `height` rows of `width` colour indices, top row first, no padding.
    const std::uint8_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    // 256 entries of blue, green, red, reserved.
    const std::uint8_t* colourTable = nullptr;
    DisplayMode mode = DisplayMode::Normal;
};

class DisplayWindow {
  public:
    virtual ~DisplayWindow() = default;

    // Gives the window, keeping its place, the client area that shows a
    // picture of width x height in `mode` 1:1.
    virtual void SetClientSize(int width, int height, DisplayMode mode) = 0;

    // Shows a frame at the client area's top-left corner, its rows laid out
    // for the picture's mode.
    virtual void ShowPicture(const MoviePicture& picture) = 0;
};

} // namespace orvane
