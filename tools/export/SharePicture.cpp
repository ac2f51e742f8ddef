#include "SharePicture.h"

#include "ExportOutput.h"
#include "picture/PixelScale.h"

#include <string>

namespace orvane {

namespace {
constexpr int kShareRows = 1080; // what video sites call full HD
}

Result<PictureSize> ResolvePictureSize(int width, int height, ShareScale scale) {
    const auto fits = [&](int zoom) {
        return static_cast<std::int64_t>(width) * zoom + 1 <= kMaxShareSide &&
               ScaledHeight(height, zoom, scale.tallPixels) + 1 <= kMaxShareSide;
    };
    int zoom = scale.zoom;
    if (zoom == 0) {
        zoom = ZoomReaching(height, scale.tallPixels, kShareRows);
        while (zoom > 1 && !fits(zoom))
            --zoom;
    }
    if (!fits(zoom)) {
        return Failure("the picture at scale " + std::to_string(zoom) + " would be " +
                       std::to_string(static_cast<std::int64_t>(width) * zoom) + " x " +
                       std::to_string(ScaledHeight(height, zoom, scale.tallPixels)) +
                       " pixels; at most " + std::to_string(kMaxShareSide - 1) +
                       " on a side (a smaller --scale fits)");
    }
    return PictureSize{zoom, scale.tallPixels, width * zoom,
                       ScaledHeight(height, zoom, scale.tallPixels)};
}

SharePicture::SharePicture(int width, int height, bool evenSize)
    : outWidth_(width), outHeight_(height) {
    if (evenSize) {
        outWidth_ += outWidth_ % 2;
        outHeight_ += outHeight_ % 2;
    }
    rgb_.resize(static_cast<std::size_t>(outWidth_) * static_cast<std::size_t>(outHeight_) * 3);
}

const std::vector<std::uint8_t>& SharePicture::Render(const ExportFrame& frame) {
    ScaleToRgb(frame.indices, frame.width, frame.height, frame.palette.data(), 1, false,
               rgb_.data(), outWidth_, outHeight_);
    return rgb_;
}

} // namespace orvane
