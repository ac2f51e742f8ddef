/*
 * ResolvePictureSize() picks the zoom, for --scale auto stepping it down from the one reaching
 * 1080 rows, and rejects a picture over the side limit or over the pixel bound from PictureMemory.
 * SharePicture keeps one RGB buffer, padded to even sides when asked, and Render() fills it for
 * each frame.
 */
#include "SharePicture.h"

#include "ExportOutput.h"
#include "picture/PixelScale.h"

#include <string>

namespace orvane {

namespace {
constexpr int kShareRows = 1080; // what video sites call full HD
}

std::uint64_t PictureMemory::MaxPixels() const {
    // Zero per megapixel means no output writes pictures, so there is no bound.
    if (mibPerMegapixel <= 0)
        return UINT64_MAX;
    // For example, at 4 MiB per megapixel, (256 - 28) / 4 = 57 gives 57,000,000 pixels.
    return static_cast<std::uint64_t>((kExportMemoryMiB - kExportBaseMemoryMiB) / mibPerMegapixel *
                                      1e6);
}

Result<PictureSize> ResolvePictureSize(int width, int height, ShareScale scale,
                                       const PictureMemory& memory) {
    const auto widthAt = [&](int zoom) { return static_cast<std::int64_t>(width) * zoom; };
    const auto heightAt = [&](int zoom) { return ScaledHeight(height, zoom, scale.tallPixels); };
    const auto sidesFit = [&](int zoom) {
        // The +1 keeps each side below kMaxShareSide, at most 8191, which is what the failure
        // message states.
        return widthAt(zoom) + 1 <= kMaxShareSide && heightAt(zoom) + 1 <= kMaxShareSide;
    };
    const auto memoryFits = [&](int zoom) {
        return static_cast<std::uint64_t>(widthAt(zoom)) *
                   static_cast<std::uint64_t>(heightAt(zoom)) <=
               memory.MaxPixels();
    };
    int zoom = scale.zoom;
    if (zoom == 0) {
        // Only auto steps down. At zoom 1 the loop stops, and the checks below then report a
        // picture that still does not fit.
        zoom = ZoomReaching(height, scale.tallPixels, kShareRows);
        while (zoom > 1 && !(sidesFit(zoom) && memoryFits(zoom)))
            --zoom;
    }
    const std::string picture = "the picture at scale " + std::to_string(zoom) + " would be " +
                                std::to_string(widthAt(zoom)) + " x " +
                                std::to_string(heightAt(zoom)) + " pixels";
    // The hint appears only when a smaller zoom exists to try.
    const std::string smaller = zoom > 1 ? " (a smaller --scale fits)" : "";
    if (!sidesFit(zoom)) {
        return Failure(picture + "; at most " + std::to_string(kMaxShareSide - 1) + " on a side" +
                       smaller);
    }
    if (!memoryFits(zoom)) {
        return Failure(picture + ", more than " + memory.outputs + " can write within " +
                       std::to_string(static_cast<int>(kExportMemoryMiB)) +
                       " MiB of memory (at most " + std::to_string(memory.MaxPixels()) +
                       " pixels)" + smaller);
    }
    return PictureSize{zoom, scale.tallPixels, width * zoom, heightAt(zoom)};
}

SharePicture::SharePicture(int width, int height, bool evenSize)
    : outWidth_(width), outHeight_(height) {
    if (evenSize) {
        // An odd side gains one: 321 becomes 322.
        outWidth_ += outWidth_ % 2;
        outHeight_ += outHeight_ % 2;
    }
    rgb_.resize(static_cast<std::size_t>(outWidth_) * static_cast<std::size_t>(outHeight_) * 3);
}

const std::vector<std::uint8_t>& SharePicture::Render(const ExportFrame& frame) {
    // The same buffer is reused for every frame, so the returned reference holds only until the
    // next Render().
    ScaleToRgb(frame.indices, frame.width, frame.height, frame.palette.data(), 1, false,
               rgb_.data(), outWidth_, outHeight_);
    return rgb_;
}

} // namespace orvane
