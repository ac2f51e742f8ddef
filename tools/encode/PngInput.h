// Reads the encoder's input pictures: PNG files of any colour type, as RGB24.
// Samples are taken as they are stored, as image viewers show them: 16-bit
// samples by their high byte, no gamma conversion.
#pragma once

#include "Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::encode {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows top first, 3 bytes a pixel, no padding
    bool transparent = false;      // some pixel was not opaque (it was put on black)
};

// Reads `path`, or says why not in a line naming it ("PATH: reason").
// Transparency is dropped (composited on black). A picture whose header
// claims more than `maxPixels` pixels is refused before its data is read.
Result<RgbImage> ReadPng(const std::string& path, std::uint64_t maxPixels);

struct PictureSize {
    int width = 0;
    int height = 0;
};

// Only the picture size from the header of `path`.
Result<PictureSize> ReadPngSize(const std::string& path);

} // namespace orvane::encode
