/*
 * Fills a 768-byte palette from the movie's picture palette: the shown red, green and blue of
 * index i go to bytes i*3, i*3+1 and i*3+2.
 */
#include "DisplayColours.h"

#include "container/TVMD.h"

#include <algorithm>

namespace orvane {

DisplayPalette DisplayColours(const TVMD& movie) {
    DisplayPalette colours{};
    for (std::size_t i = 0; i < 256; ++i) {
        const std::array<std::uint8_t, 3> rgb = movie.Picture().palette.Rgb(i);
        std::copy(rgb.begin(), rgb.end(), colours.begin() + static_cast<std::ptrdiff_t>(i * 3));
    }
    return colours;
}

} // namespace orvane
