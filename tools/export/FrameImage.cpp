/*
 * Turns the movie's current frame buffer of colour indices into RGB24 through the shown palette.
 * This DisplayColours reads the palette through movie.Palette and lays it out as three bytes per
 * index.
 */
#include "FrameImage.h"

#include "container/TVMD.h"

#include <algorithm>

namespace orvane {

DisplayPalette DisplayColours(const TVMD& movie) {
    DisplayPalette colours{};
    for (std::size_t i = 0; i < 256; ++i) {
        const std::array<std::uint8_t, 3> rgb = movie.Palette->Rgb(i);
        std::copy(rgb.begin(), rgb.end(), colours.begin() + static_cast<std::ptrdiff_t>(i * 3));
    }
    return colours;
}

void FrameToRgb(const TVMD& movie, std::vector<std::uint8_t>& rgb) {
    const DisplayPalette lut = DisplayColours(movie);
    const std::uint8_t* px = movie.FrameBuffer.data();
    // rgb gets three bytes per pixel, resized on every call so it matches the current buffer.
    rgb.resize(movie.FrameBuffer.size() * 3);
    for (std::size_t i = 0; i < movie.FrameBuffer.size(); ++i) {
        // Each index selects its three palette bytes; for example, index 5 reads lut[15], lut[16]
        // and lut[17].
        const std::size_t c = std::size_t{px[i]} * 3;
        rgb[i * 3] = lut[c];
        rgb[i * 3 + 1] = lut[c + 1];
        rgb[i * 3 + 2] = lut[c + 2];
    }
}

} // namespace orvane
