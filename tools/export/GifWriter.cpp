/*
 * Writes an animated GIF with giflib into a file object (out_) through a write callback. Open
 * checks the size and starts the encoder. The first AddFrame writes the screen descriptor, the
 * global palette and a loop extension; each later frame is cut to the rectangle whose shown
 * colours changed, with a local palette when its colours differ from the global ones. previous_
 * and previousPalette_ carry the last frame for that comparison. Finish closes the encoder and
 * commits the file; Fail closes and discards on any error.
 */
#include "GifWriter.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

struct Rectangle {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

int WriteToFile(GifFileType* gif, const GifByteType* data, int n) {
    // giflib takes a return value below n as a failed write. Only the first error is kept, because
    // it names the real cause.
    auto* sink = static_cast<GifWriter::Sink*>(gif->UserData);
    if (auto written = sink->out->Write(data, static_cast<std::size_t>(n)); !written) {
        if (!*sink->failure)
            *sink->failure = written.Error();
        return 0;
    }
    return n;
}

// The smallest rectangle holding every pixel whose shown colour differs
// between the two frames; empty (width 0) when none does.
Rectangle ChangedRectangle(const std::uint8_t* before, const DisplayPalette& beforePalette,
                           const std::uint8_t* now, const DisplayPalette& nowPalette, int width,
                           int height) {
    const auto w = static_cast<std::size_t>(width);
    // The bounds start outside the picture so min and max can pull them in; bottom still -1 means
    // nothing changed.
    int top = height, bottom = -1, left = width, right = -1;
    if (beforePalette == nowPalette) {
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* a = before + static_cast<std::size_t>(y) * w;
            const std::uint8_t* b = now + static_cast<std::size_t>(y) * w;
            if (std::memcmp(a, b, w) == 0)
                continue;
            top = std::min(top, y);
            bottom = y;
            int x0 = 0;
            // memcmp already found a difference in this row, so both scans stop inside it without
            // a bounds check.
            while (a[x0] == b[x0])
                ++x0;
            int x1 = width - 1;
            while (a[x1] == b[x1])
                --x1;
            left = std::min(left, x0);
            right = std::max(right, x1);
        }
    } else {
        // With different palettes, equal indices can show different colours and different indices
        // the same colour, so packed 0xRRGGBB values are compared. For example, red 0x12, green
        // 0x34 and blue 0x56 pack to 0x123456.
        std::uint32_t shownBefore[256], shownNow[256];
        for (std::size_t i = 0; i < 256; ++i) {
            shownBefore[i] = std::uint32_t{beforePalette[i * 3]} << 16 |
                             std::uint32_t{beforePalette[i * 3 + 1]} << 8 |
                             beforePalette[i * 3 + 2];
            shownNow[i] = std::uint32_t{nowPalette[i * 3]} << 16 |
                          std::uint32_t{nowPalette[i * 3 + 1]} << 8 | nowPalette[i * 3 + 2];
        }
        for (int y = 0; y < height; ++y) {
            const std::uint8_t* a = before + static_cast<std::size_t>(y) * w;
            const std::uint8_t* b = now + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < width; ++x) {
                if (shownBefore[a[x]] != shownNow[b[x]]) {
                    top = std::min(top, y);
                    bottom = y;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
    }
    if (bottom < 0)
        return {};
    // For example, changes spanning x 3..7 and y 2..4 give left 3, top 2, width 5 and height 3.
    return {left, top, right - left + 1, bottom - top + 1};
}

ColorMapObject* MakeColourMap(const DisplayPalette& palette) {
    GifColorType colours[256];
    for (std::size_t i = 0; i < 256; ++i)
        colours[i] = {palette[i * 3], palette[i * 3 + 1], palette[i * 3 + 2]};
    return GifMakeMapObject(256, colours);
}

} // namespace

GifWriter::~GifWriter() {
    if (gif_ != nullptr) {
        int error = 0;
        EGifCloseFile(gif_, &error);
    }
}

// The encoder is closed first and then the file discarded. An error recorded by the write callback
// is returned in preference to giflib's code.
Failure GifWriter::Fail(int gifError) {
    if (gif_ != nullptr) {
        int ignored = 0;
        EGifCloseFile(gif_, &ignored);
        gif_ = nullptr;
    }
    out_.Discard();
    if (writeFailure_)
        return *writeFailure_;
    const char* why = GifErrorString(gifError);
    return Failure(out_.Path() + ": " + (why != nullptr ? why : "the GIF could not be written"));
}

Result<> GifWriter::Open(const std::string& path, int width, int height) {
    // A GIF stores the screen size in 16 bits.
    if (width <= 0 || height <= 0 || width > 65535 || height > 65535)
        return Failure(path + ": the picture size cannot be stored in a GIF");
    if (auto opened = out_.Open(path); !opened)
        return opened;
    int error = 0;
    // sink_ becomes the encoder's UserData, where WriteToFile finds the file and the failure slot.
    gif_ = EGifOpen(&sink_, WriteToFile, &error);
    if (gif_ == nullptr)
        return Fail(error);
    // GIF89 is selected because the graphics control and application extensions written later
    // belong to it.
    EGifSetGifVersion(gif_, true);
    width_ = width;
    height_ = height;
    first_ = true;
    return {};
}

Result<> GifWriter::AddFrame(const std::uint8_t* indices, const DisplayPalette& palette,
                             int delayCentiseconds) {
    if (gif_ == nullptr)
        return Failure(out_.Path() + ": the GIF is not open");
    Rectangle rect{0, 0, width_, height_};
    ColorMapObject* local = nullptr;
    if (first_) {
        // The first frame's palette becomes the global table; a later frame needs a local table
        // only when its palette differs from it.
        global_ = palette;
        ColorMapObject* map = MakeColourMap(palette);
        // The descriptor gives 8 bits of colour resolution and background index 0.
        const int ok = EGifPutScreenDesc(gif_, width_, height_, 8, 0, map);
        GifFreeMapObject(map);
        if (ok == GIF_ERROR)
            return Fail(gif_->Error);
        // Loop for ever: the application extension browsers know.
        static const GifByteType app[] = "NETSCAPE2.0";
        // A NETSCAPE2.0 block with sub-block 1 and a loop count of 0 (little-endian) makes the
        // animation repeat for ever.
        static const GifByteType loop[] = {1, 0, 0};
        if (EGifPutExtensionLeader(gif_, APPLICATION_EXT_FUNC_CODE) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 11, app) == GIF_ERROR ||
            EGifPutExtensionBlock(gif_, 3, loop) == GIF_ERROR ||
            EGifPutExtensionTrailer(gif_) == GIF_ERROR) {
            return Fail(gif_->Error);
        }
        // previous_ is sized once, on the first frame; the copy at the end fills it after each
        // frame.
        previous_.resize(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
    } else {
        rect =
            ChangedRectangle(previous_.data(), previousPalette_, indices, palette, width_, height_);
        if (rect.width == 0)
            rect = {0, 0, 1, 1}; // every GIF frame has a picture: one unchanged pixel
        if (palette != global_)
            local = MakeColourMap(palette);
    }

    GraphicsControlBlock control{};
    // Keeping the previous picture is what lets a partial rectangle be drawn over it.
    control.DisposalMode = DISPOSE_DO_NOT;
    control.UserInputFlag = false;
    control.DelayTime = std::clamp(delayCentiseconds, 0, 65535);
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    GifByteType extension[4];
    const auto extensionBytes = static_cast<int>(EGifGCBToExtension(&control, extension));
    int ok = EGifPutExtension(gif_, GRAPHICS_EXT_FUNC_CODE, extensionBytes, extension);
    if (ok != GIF_ERROR)
        ok = EGifPutImageDesc(gif_, rect.left, rect.top, rect.width, rect.height, false, local);
    GifFreeMapObject(local);
    const auto stride = static_cast<std::size_t>(width_);
    for (int y = rect.top; ok != GIF_ERROR && y < rect.top + rect.height; ++y) {
        // giflib takes the row as non-const but only reads it.
        auto* row = const_cast<GifPixelType*>(indices + static_cast<std::size_t>(y) * stride +
                                              static_cast<std::size_t>(rect.left));
        ok = EGifPutLine(gif_, row, rect.width);
    }
    // giflib keeps its own copy of a local colour table and forgets it without
    // freeing it when the next frame has none: free it now.
    if (gif_->Image.ColorMap != nullptr) {
        GifFreeMapObject(gif_->Image.ColorMap);
        gif_->Image.ColorMap = nullptr;
    }
    if (ok == GIF_ERROR)
        return Fail(gif_->Error);
    // The frame is kept for the next comparison only after it was written.
    std::memcpy(previous_.data(), indices, previous_.size());
    previousPalette_ = palette;
    first_ = false;
    return {};
}

Result<> GifWriter::Finish() {
    if (gif_ == nullptr)
        return Failure(out_.Path() + ": the GIF is not open");
    int error = 0;
    const int ok = EGifCloseFile(gif_, &error);
    // gif_ is cleared before Fail, so Fail does not close the encoder a second time.
    gif_ = nullptr;
    if (ok == GIF_ERROR)
        return Fail(error);
    // The file is committed only after the encoder has closed without error.
    return out_.Commit();
}

} // namespace orvane
