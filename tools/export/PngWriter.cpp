#include "PngWriter.h"

#include "OutputFile.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>

namespace orvane {

namespace {

// libpng reports errors by longjmp: this function owns no object with a
// destructor between setjmp and the calls that may jump.
bool Encode(std::FILE* f, const IndexedPicture& p, int level) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (png == nullptr || info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    const std::size_t pixels =
        static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height);
    const int used = 1 + *std::max_element(p.indices, p.indices + pixels);
    png_color colours[256];
    for (int i = 0; i < used; ++i) {
        const std::size_t c = static_cast<std::size_t>(i) * 3;
        colours[i] = {(*p.palette)[c], (*p.palette)[c + 1], (*p.palette)[c + 2]};
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(p.width), static_cast<png_uint_32>(p.height),
                 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, colours, used);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_compression_level(png, level);
    // The fastest level looks for runs only: zlib's strategy for pictures,
    // about a fifth faster than its level 1 here, and still far smaller than RGB.
    if (level == 1)
        png_set_compression_strategy(png, Z_RLE);
    png_write_info(png, info);
    const std::size_t rowBytes = static_cast<std::size_t>(p.width);
    for (int y = 0; y < p.height; ++y) {
        png_write_row(png, p.indices + static_cast<std::size_t>(y) * rowBytes);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Result<> WritePalettePng(const std::string& path, const IndexedPicture& picture, int level) {
    if (picture.width <= 0 || picture.height <= 0)
        return Failure(path + ": the picture is empty");
    char buffer[1 << 16]; // outlives the stream, which `out` closes
    OutputFile out;
    if (auto opened = out.Open(path); !opened)
        return opened;
    std::setvbuf(out.Stream(), buffer, _IOFBF, sizeof buffer);
    if (!Encode(out.Stream(), picture, level)) {
        if (std::ferror(out.Stream()) != 0)
            return out.Commit(); // fails with the reason the write failed
        return Failure(path + ": the PNG could not be written");
    }
    return out.Commit();
}

} // namespace orvane
