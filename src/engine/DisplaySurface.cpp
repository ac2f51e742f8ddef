/*
 * Describes each movie frame to the window as an 8-bit bitmap with a 256-colour table.
 * PresentFrame rebuilds the surface when a resize is asked or the movie's size or doubling no
 * longer matches, then fills the table from the palette and hands the window the pixels.
 */
#include "engine/DisplaySurface.h"

#include <cstddef>

namespace orvane {

void SetupDisplay(DisplaySurface& surface, DisplayWindow* window, std::int32_t width,
                  std::int32_t height, DisplayMode mode) {
    // Negative sizes clamp to 0, so the header never holds a negative width or a flipped height.
    const std::int32_t w = width > 0 ? width : 0;
    const std::int32_t h = height > 0 ? height : 0;
    if (window)
        window->SetClientSize(w, h, mode);

    surface.DisplayInfo.bmiHeader = BitmapInfoHeader{};
    surface.DisplayInfo.bmiHeader.biWidth = w;
    surface.DisplayInfo.bmiHeader.biHeight = -h;
    surface.DisplayInfo.bmiColors.fill(0);
    surface.built = true;
    surface.builtMode = mode;
}

void PresentFrame(DisplaySurface& surface, DisplayWindow* window, const TVMD* movie,
                  DisplayMode mode, bool resize) {
    if (!movie)
        return;
    const std::int32_t width = movie->Facts().MovieWidth > 0 ? movie->Facts().MovieWidth : 0;
    const std::int32_t height = movie->Facts().MovieHeight > 0 ? movie->Facts().MovieHeight : 0;
    const bool fits = surface.Exists() && surface.Width() == width && surface.Height() == height &&
                      IsDoubled(surface.builtMode) == IsDoubled(mode);
    if (resize || !fits) {
        FreeDisplay(surface);
        SetupDisplay(surface, window, width, height, mode);
    }
    // Interlaced and Double height share a client area; the rows follow the
    // mode taken for this frame.
    surface.builtMode = mode;

    const PictureView frame = movie->Picture();
    // The colour table is blue, green, red, reserved; the reserved byte stays
    // as built (0).
    auto& colours = surface.DisplayInfo.bmiColors;
    for (std::size_t i = 0; i < 256; ++i) {
        const auto rgb = frame.palette.Rgb(i);
        colours[4 * i + 0] = rgb[2];
        colours[4 * i + 1] = rgb[1];
        colours[4 * i + 2] = rgb[0];
    }
    const std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // The palette is copied even when nothing is shown; pixel data shorter than width times
    // height, such as under 64000 bytes for 320 by 200, is never passed on.
    if (!window || need == 0 || frame.pixels.size() < need)
        return;
    window->ShowPicture({.pixels = frame.pixels.data(),
                         .width = width,
                         .height = height,
                         .colourTable = surface.DisplayInfo.bmiColors.data(),
                         .mode = mode});
}

void FreeDisplay(DisplaySurface& surface) {
    // Only clears the flag; the header and colours stay until the next SetupDisplay.
    surface.built = false;
}

} // namespace orvane
