// Reads the encoder's input pictures: PNG files of any colour type, as RGB24.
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
// Transparency is dropped (composited on black).
bool ReadPng(const std::string& path, RgbImage& image, std::string& error);

} // namespace orvane::encode
