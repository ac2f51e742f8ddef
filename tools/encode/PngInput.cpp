#include "PngInput.h"

#include <png.h>

#include <cstring>

namespace orvane::encode {

bool ReadPng(const std::string& path, RgbImage& image, std::string& error) {
    png_image png;
    std::memset(&png, 0, sizeof png);
    png.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&png, path.c_str()) == 0) {
        error = png.message[0] != '\0' ? png.message : "not a PNG file";
        return false;
    }
    png.format = PNG_FORMAT_RGB;
    if (png.width == 0 || png.height == 0 || png.width > 65535 || png.height > 65535) {
        png_image_free(&png);
        error = "picture size " + std::to_string(png.width) + "x" + std::to_string(png.height) +
                " is outside 1..65535";
        return false;
    }
    image.width = static_cast<int>(png.width);
    image.height = static_cast<int>(png.height);
    image.rgb.assign(PNG_IMAGE_SIZE(png), 0);
    if (png_image_finish_read(&png, nullptr, image.rgb.data(), 0, nullptr) == 0) {
        error = png.message[0] != '\0' ? png.message : "unreadable PNG data";
        png_image_free(&png);
        return false;
    }
    return true;
}

} // namespace orvane::encode
