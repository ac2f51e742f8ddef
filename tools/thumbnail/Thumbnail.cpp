/*
 * Makes a movie's thumbnail. MakeThumbnail opens the movie and decodes up to the frame a third of
 * the way in under a deadline. It then turns that frame's palette indices into RGB at the largest
 * whole zoom that fits `size`, and shrinks the result through libwebp when even zoom 1 is too
 * large. CheckThumbnailOutput is meant to run before any decoding to refuse bad outputs.
 * WriteThumbnailPng encodes the picture in memory with libpng and hands the whole buffer to one
 * write.
 */
#include "Thumbnail.h"

#include "DisplayColours.h"
#include "MovieInputs.h"
#include "OutputFile.h"
#include "SameFile.h"
#include "picture/PixelScale.h"

#include "container/MovieErrors.h"
#include "container/TVMD.h"
#include "seek/RandomAccess.h"

#include <png.h>
#include <webp/encode.h>

#include <algorithm>
#include <charconv>
#include <exception>
#include <sys/stat.h>

namespace orvane {

namespace {

// Shrinks with libwebp's rescaler, which averages the pixels each target
// pixel covers.
bool Shrink(ThumbnailPicture& picture, int width, int height) {
    // The libwebp picture holds the pixels as packed ARGB after the import; it is rescaled in
    // place, then unpacked back into `picture`.
    WebPPicture pic;
    if (!WebPPictureInit(&pic))
        return false;
    pic.use_argb = 1;
    pic.width = picture.width;
    pic.height = picture.height;
    // The import reads rows of width × 3 bytes.
    bool ok = WebPPictureImportRGB(&pic, picture.rgb.data(), picture.width * 3) &&
              WebPPictureRescale(&pic, width, height);
    if (ok) {
        picture.width = width;
        picture.height = height;
        picture.rgb.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
        for (int y = 0; y < height; ++y) {
            // argb_stride counts pixels, not bytes, and may exceed the width.
            const std::uint32_t* row = pic.argb + static_cast<std::ptrdiff_t>(y) * pic.argb_stride;
            std::uint8_t* out = picture.rgb.data() +
                                static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * 3u;
            for (int x = 0; x < width; ++x, out += 3) {
                // Each ARGB word keeps red in bits 16–23, green in 8–15 and blue in 0–7.
                out[0] = static_cast<std::uint8_t>(row[x] >> 16);
                out[1] = static_cast<std::uint8_t>(row[x] >> 8);
                out[2] = static_cast<std::uint8_t>(row[x]);
            }
        }
    }
    // Freed on success and failure alike.
    WebPPictureFree(&pic);
    return ok;
}

std::string Seconds(std::chrono::milliseconds ms) {
    char text[32];
    // to_chars gives the shortest form that reads back, so 2000 ms shows as "2" and 1500 ms as
    // "1.5".
    const auto end =
        std::to_chars(text, text + sizeof text, static_cast<double>(ms.count()) / 1000.0).ptr;
    return std::string(text, end);
}

} // namespace

Result<ThumbnailPicture> MakeThumbnail(const std::string& moviePath, int size,
                                       std::chrono::milliseconds timeLimit) {
    try {
        TVMD movie(moviePath);
        if (!movie.LoadHeader())
            return Failure(movie.LoadError());
        const std::int32_t frames = movie.GetFrameCount();
        const int width = movie.Facts().MovieWidth;
        const int height = movie.Facts().MovieHeight;
        if (frames < 1 || width < 1 || height < 1)
            return Failure("the movie has no picture");
        // Ten frames give frame 3; one or two frames give frame 0.
        const std::int32_t shown = frames / 3;
        // Every frame is drawn over the one before, so reaching it means
        // decoding all the frames before it: asked between parts and frames.
        const auto deadline = std::chrono::steady_clock::now() + timeLimit;
        DecodeListener listener;
        listener.KeepDecoding = [deadline] { return std::chrono::steady_clock::now() < deadline; };
        // A false result is reported as the time limit having run out.
        if (!SeekTo(movie, nullptr, shown, listener)) {
            return Failure("frame " + std::to_string(shown) + " of " + std::to_string(frames) +
                           ", a third of the way in, was not reached within the time limit (" +
                           Seconds(timeLimit) + " s)");
        }

        int zoom = 1;
        // The zoom grows while both the width and the shown height still fit. With a width of 320
        // and a size of 1024, zoom 3 gives 960 and zoom 4 would give 1280, so the zoom stays 3.
        while (width * (zoom + 1) <= size && ScaledHeight(height, zoom + 1, true) <= size) {
            ++zoom;
        }
        ThumbnailPicture picture;
        picture.width = width * zoom;
        picture.height = ScaledHeight(height, zoom, true);
        picture.rgb.resize(static_cast<std::size_t>(picture.width) *
                           static_cast<std::size_t>(picture.height) * 3);
        const DisplayPalette palette = DisplayColours(movie);
        ScaleToRgb(movie.Picture().pixels.data(), width, height, palette.data(), zoom, true,
                   picture.rgb.data(), picture.width, picture.height);
        const int longer = std::max(picture.width, picture.height);
        if (longer > size) {
            // Scales a side so the longer one becomes `size`, rounded to nearest, at least 1, in
            // 64 bits. For 320×240 at size 128, the width becomes 128 and the height
            // (240·128+160)/320 = 96.
            const auto fit = [&](int side) {
                return std::max(
                    1, static_cast<int>((static_cast<std::int64_t>(side) * size + longer / 2) /
                                        longer));
            };
            // A rescale failure is reported as running out of memory.
            if (!Shrink(picture, fit(picture.width), fit(picture.height)))
                return Failure("out of memory");
        }
        return picture;
    } catch (const std::exception& e) {
        // Read and format errors thrown while decoding become the failure's text.
        return Failure(DescribeMovieError(e));
    }
}

Result<> CheckThumbnailOutput(const std::string& output, const std::string& moviePath) {
    // Refuses an output that is the movie itself first.
    if (auto distinct = CheckOutputAgainstInputs(output, {moviePath}); !distinct)
        return distinct;
    struct stat st {};
    // "-" is refused. An existing path that is not a regular file is refused too, while a missing
    // path goes on to CheckWritable.
    if (output == "-" || (::stat(output.c_str(), &st) == 0 && !S_ISREG(st.st_mode)))
        return Failure(output + ": cannot be written: not a regular file");
    return CheckWritable(output);
}

Result<> WriteThumbnailPng(const std::string& path, const ThumbnailPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(picture.width);
    image.height = static_cast<png_uint_32>(picture.height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t bytes = 0;
    std::vector<std::uint8_t> png;
    // With a null buffer the first call only stores the size needed in `bytes`; the second call
    // fills the buffer and sets `bytes` to the size used.
    if (png_image_write_to_memory(&image, nullptr, &bytes, 0, picture.rgb.data(), 0, nullptr) !=
        0) {
        png.resize(bytes);
        if (png_image_write_to_memory(&image, png.data(), &bytes, 0, picture.rgb.data(), 0,
                                      nullptr) != 0) {
            png.resize(bytes);
            return WriteWholeFile(path, png, OutputFile::Kind::RegularInPlace);
        }
    }
    // The message is copied before png_image_free releases the image.
    const std::string why = image.message;
    png_image_free(&image);
    return Failure(path + ": cannot be written: " + why);
}

} // namespace orvane
