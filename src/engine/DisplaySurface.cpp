#include "engine/DisplaySurface.h"

#include <cstring>

namespace orvane {

DisplayMode ModeFromFlags(bool interlaced, bool doubleHeight) {
    if (doubleHeight)
        return DisplayMode::DoubleHeight;
    return interlaced ? DisplayMode::Interlaced : DisplayMode::Normal;
}

std::int32_t DisplayStrideFor(std::int32_t width) {
    if (width <= 0)
        return 0;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(width) + 3u) & ~3u);
}

void SetupDisplay(DisplaySurface& surface, DisplayWindow* window, std::int32_t width,
                  std::int32_t height, DisplayMode mode) {
    const std::int32_t w = width > 0 ? width : 0;
    const std::int32_t h = height > 0 ? (IsDoubled(mode) ? 2 * height : height) : 0;
    if (window)
        window->SetClientSize(w, h);

    surface.DisplayStride = DisplayStrideFor(w);
    surface.DisplayInfo.bmiHeader = BitmapInfoHeader{};
    surface.DisplayInfo.bmiHeader.biWidth = w;
    surface.DisplayInfo.bmiHeader.biHeight = -h;
    surface.DisplayInfo.bmiColors.fill(0);

    surface.DisplayBitmap.assign(
        static_cast<std::size_t>(surface.DisplayStride) * static_cast<std::size_t>(h), 0);
    surface.DisplayBits = surface.DisplayBitmap.data();
    surface.built = true;
    surface.builtMode = mode;
    surface.frameWidth = w;
    surface.frameHeight = height > 0 ? height : 0;
}

void PaintDisplay(DisplaySurface& surface, DisplayWindow* window, bool uploadColours) {
    if (!surface.Exists() || !window)
        return;
    if (uploadColours)
        surface.uploadedColours = surface.DisplayInfo.bmiColors;
    window->ShowSurface(surface.DisplayBits, surface.DisplayInfo.bmiHeader.biWidth,
                        surface.Height(), surface.DisplayStride, surface.uploadedColours.data());
}

void PresentFrame(DisplaySurface& surface, DisplayWindow* window, const TVMD* movie,
                  DisplayMode mode, bool resize) {
    if (!movie)
        return;
    const std::int32_t width = movie->Facts().MovieWidth > 0 ? movie->Facts().MovieWidth : 0;
    const std::int32_t height = movie->Facts().MovieHeight > 0 ? movie->Facts().MovieHeight : 0;
    const bool fits = surface.Exists() && surface.frameWidth == width &&
                      surface.frameHeight == height &&
                      IsDoubled(surface.builtMode) == IsDoubled(mode);
    if (resize || !fits) {
        FreeDisplay(surface);
        SetupDisplay(surface, window, width, height, mode);
    }
    // Interlaced and Double height share a surface; the rows follow the mode
    // taken for this frame.
    surface.builtMode = mode;

    const PictureView picture = movie->Picture();
    const std::uint8_t* frame = picture.pixels.data();
    const std::size_t need = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    if (frame && picture.pixels.size() >= need && need > 0) {
        const std::size_t rowBytes = static_cast<std::size_t>(width);
        const std::size_t stride = static_cast<std::size_t>(surface.DisplayStride);
        std::uint8_t* out = surface.DisplayBits;
        for (std::int32_t y = 0; y < height; ++y) {
            const std::uint8_t* row = frame + static_cast<std::size_t>(y) * rowBytes;
            switch (mode) {
            case DisplayMode::Normal:
                std::memcpy(out, row, rowBytes);
                out += stride;
                break;
            case DisplayMode::DoubleHeight:
                std::memcpy(out, row, rowBytes);
                std::memcpy(out + stride, row, rowBytes);
                out += 2 * stride;
                break;
            case DisplayMode::Interlaced:
                std::memcpy(out, row, rowBytes);
                std::memset(out + stride, 0, rowBytes);
                out += 2 * stride;
                break;
            }
        }
    }

    // The colour table is blue, green, red, reserved; the reserved byte stays
    // as built (0).
    auto& colours = surface.DisplayInfo.bmiColors;
    for (std::size_t i = 0; i < 256; ++i) {
        const auto rgb = picture.palette.Rgb(i);
        colours[4 * i + 0] = rgb[2];
        colours[4 * i + 1] = rgb[1];
        colours[4 * i + 2] = rgb[0];
    }
    PaintDisplay(surface, window, true);
}

void FreeDisplay(DisplaySurface& surface) {
    surface.DisplayBitmap.clear();
    surface.DisplayBitmap.shrink_to_fit();
    surface.DisplayBits = nullptr;
    surface.built = false;
}

} // namespace orvane
