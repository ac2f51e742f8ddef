#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// Writes an RGB24 picture (rows top first, no padding) as a PNG file; returns
// an empty string on success, else the reason.
std::string WritePng(const std::string& path, const std::uint8_t* rgb, int width, int height);

} // namespace orvane
