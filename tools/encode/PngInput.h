// Reads the encoder's input pictures: PNG files of any colour type, as RGB24.
// Samples are taken as they are stored, as image viewers show them: 16-bit
// samples by their high byte, no gamma conversion.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::encode {

struct RgbImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // rows top first, 3 bytes a pixel, no padding
};

// Reads `path`; on failure returns false with the reason in `error`.
// Transparency is dropped (composited on black). A picture whose header
// claims more than `maxPixels` pixels is refused before its data is read.
bool ReadPng(const std::string& path, RgbImage& image, std::string& error, std::uint64_t maxPixels);

// Only the picture size from the header of `path`.
bool ReadPngSize(const std::string& path, int& width, int& height, std::string& error);

} // namespace orvane::encode
