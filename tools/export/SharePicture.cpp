#include "SharePicture.h"

#include "ExportOutput.h"
#include "picture/PixelScale.h"

namespace orvane {

namespace {
constexpr int kShareRows = 1080; // what video sites call full HD
}

SharePicture::SharePicture(int width, int height, ShareScale scale, bool evenSize)
    : width_(width), height_(height),
      zoom_(scale.zoom > 0 ? scale.zoom : ZoomReaching(height, scale.tallPixels, kShareRows)),
      tallPixels_(scale.tallPixels), outWidth_(width * zoom_),
      outHeight_(ScaledHeight(height, zoom_, scale.tallPixels)) {
    if (evenSize) {
        outWidth_ += outWidth_ % 2;
        outHeight_ += outHeight_ % 2;
    }
    rgb_.resize(static_cast<std::size_t>(outWidth_) * static_cast<std::size_t>(outHeight_) * 3);
}

const std::vector<std::uint8_t>& SharePicture::Render(const ExportFrame& frame) {
    ScaleToRgb(frame.indices, width_, height_, frame.palette.data(), zoom_, tallPixels_,
               rgb_.data(), outWidth_, outHeight_);
    return rgb_;
}

} // namespace orvane
