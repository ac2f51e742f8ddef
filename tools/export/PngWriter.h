// Frames as 8-bit palette PNG files: the frame's colour indices as they are,
// with the palette the display shows them in (cut after the highest index the
// frame uses). Rows are stored unfiltered, which suits indexed pictures and is
// fast; `level` is zlib's, 0 (stored) to 9 (smallest), level 1 (the fastest)
// with run-length matches only.
#pragma once

#include "DisplayColours.h"
#include "Result.h"

#include <cstdint>
#include <string>

namespace orvane {

struct IndexedPicture {
    const std::uint8_t* indices = nullptr; // rows top first, `width` bytes each
    int width = 0;
    int height = 0;
    const DisplayPalette* palette = nullptr;
};

// Writes the picture as a PNG file at `path` (complete or not at all).
Result<> WritePalettePng(const std::string& path, const IndexedPicture& picture, int level);

} // namespace orvane
