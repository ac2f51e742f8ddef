/*
 * Reads PNG files through libpng into RGB24. PngReader owns the open file and libpng's read and
 * info structs. Open must succeed before png() and info() are used, and each caller must set its
 * setjmp point before any libpng read, because OnError stores the message and jumps back there.
 * ReadPngSize stops after the header. ReadPng also checks the pixel limit, sets transformations to
 * 8-bit RGB or RGBA, reads the rows and puts transparent pixels over black.
 */
#include "PngInput.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

namespace orvane::encode {
namespace {

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// One libpng read of a file; errors jump back here with their message.
class PngReader {
  public:
    // Runs on every return, including one reached after a long jump, so failures still release the
    // file and libpng state.
    ~PngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }

    // Failures name the file.
    Result<> Open(const std::string& path) {
        file_.reset(std::fopen(path.c_str(), "rb"));
        if (!file_)
            return Failure(path + ": " + std::strerror(errno));
        // The signature is checked by hand before libpng is created, so non-PNG input gets its own
        // message. png_set_sig_bytes then tells libpng these 8 bytes are already read.
        unsigned char signature[8] = {};
        if (std::fread(signature, 1, 8, file_.get()) != 8 || png_sig_cmp(signature, 0, 8) != 0)
            return Failure(path + ": not a PNG file");
        // Passing this as the error pointer lets the static OnError find the object that holds
        // message_.
        png_ = png_create_read_struct(PNG_LIBPNG_VER_STRING, this, OnError, OnWarning);
        info_ = png_ ? png_create_info_struct(png_) : nullptr;
        if (!info_)
            return Failure(path + ": out of memory");
        png_set_sig_bytes(png_, 8);
        png_init_io(png_, file_.get());
        return {};
    }

    png_structp png() { return png_; }
    png_infop info() { return info_; }
    const std::string& message() const { return message_; }

  private:
    static void OnError(png_structp png, png_const_charp message) {
        auto* self = static_cast<PngReader*>(png_get_error_ptr(png));
        self->message_ = message != nullptr ? message : "unreadable PNG data";
        // Control returns to the caller's setjmp with a nonzero value, which the readers turn into
        // a Failure carrying message_.
        png_longjmp(png, 1);
    }
    // Warnings are ignored; only errors stop a read.
    static void OnWarning(png_structp, png_const_charp) {}

    std::unique_ptr<std::FILE, FileCloser> file_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::string message_;
};

Result<> SizeInRange(const std::string& path, png_uint_32 w, png_uint_32 h) {
    // Checked before the sizes are converted to int: 65535 fits in int, and 65535 x 65535 stays
    // below 2^32.
    if (w == 0 || h == 0 || w > 65535 || h > 65535)
        return Failure(path + ": picture size " + std::to_string(w) + "x" + std::to_string(h) +
                       " is outside 1..65535");
    return {};
}

} // namespace

Result<PictureSize> ReadPngSize(const std::string& path) {
    PngReader r;
    if (auto opened = r.Open(path); !opened)
        return opened.Error();
    // A nonzero return means OnError jumped here during png_read_info or a later libpng call.
    if (setjmp(png_jmpbuf(r.png())))
        return Failure(path + ": " + r.message());
    png_read_info(r.png(), r.info());
    const png_uint_32 w = png_get_image_width(r.png(), r.info());
    const png_uint_32 h = png_get_image_height(r.png(), r.info());
    if (auto inRange = SizeInRange(path, w, h); !inRange)
        return inRange.Error();
    return PictureSize{static_cast<int>(w), static_cast<int>(h)};
}

Result<RgbImage> ReadPng(const std::string& path, std::uint64_t maxPixels) {
    PngReader r;
    if (auto opened = r.Open(path); !opened)
        return opened.Error();
    std::vector<png_bytep> rows;
    std::vector<std::uint8_t> rgba;
    RgbImage image;
    if (setjmp(png_jmpbuf(r.png())))
        return Failure(path + ": " + r.message());
    png_structp png = r.png();
    png_infop info = r.info();
    png_read_info(png, info);
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (auto inRange = SizeInRange(path, w, h); !inRange)
        return inRange.Error();
    // The product is taken in 64 bits, so two large sides cannot wrap. It is refused from the
    // header alone, before any pixel data is read.
    if (std::uint64_t{w} * h > maxPixels)
        return Failure(path + ": the picture is too large (" + std::to_string(w) + "x" +
                       std::to_string(h) + "; the player shows at most " +
                       std::to_string(maxPixels) + " pixels)");
    // Every colour type becomes 8-bit RGB: palettes and grey expanded, 16-bit
    // samples cut to their high byte. A picture that can hold transparency
    // (an alpha channel or a transparent colour) is read as RGBA and its
    // colours are taken over black.
    const png_byte colourType = png_get_color_type(png, info);
    // Decided before the transformations, since png_set_expand turns a transparent colour (tRNS)
    // into an alpha channel.
    const bool alpha =
        (colourType & PNG_COLOR_MASK_ALPHA) != 0 || png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    png_set_strip_16(png);
    png_set_packing(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    // Opaque pictures get no fourth byte, so rows stay 3 bytes a pixel. Otherwise an 0xFF filler
    // gives a fourth byte to pixels that decode without alpha of their own.
    if (alpha)
        png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image assemble interlaced pictures in one call.
    png_set_interlace_handling(png);
    // Updates the info to the transformed layout before rows are read.
    png_read_update_info(png, info);
    const std::size_t pixels = std::size_t{w} * h;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.transparent = false;
    image.rgb.resize(pixels * 3);
    // Opaque pictures are read straight into the frame.
    std::uint8_t* target = image.rgb.data();
    if (alpha) {
        rgba.resize(pixels * 4);
        target = rgba.data();
    }
    const std::size_t stride = std::size_t{w} * (alpha ? 4 : 3);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = target + y * stride;
    png_read_image(png, rows.data());
    if (!alpha)
        return image;
    for (std::size_t p = 0; p < pixels; ++p) {
        const unsigned a = rgba[4 * p + 3];
        // The flag is set by any pixel that is not fully opaque, even one whose colour stays the
        // same.
        image.transparent = image.transparent || a != 0xFF;
        for (std::size_t c = 0; c < 3; ++c)
            image.rgb[3 * p + c] = static_cast<std::uint8_t>((rgba[4 * p + c] * a + 127) / 255);
    }
    return image;
}

} // namespace orvane::encode
