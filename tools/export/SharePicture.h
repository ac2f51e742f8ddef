// The picture the shared outputs (--webm, --webp) write for each frame: the
// frame at a whole-number zoom, with 4:3 rows when asked, padded with black
// on the right and at the bottom to even sizes when the codec needs them.
// This is the one place such a picture is made: whatever is drawn over the
// scaled picture belongs here.
#pragma once

#include <cstdint>
#include <vector>

namespace orvane {

struct ExportFrame;

struct ShareScale {
    int zoom = 1; // 1..8; 0: the smallest zoom whose picture reaches 1080 rows
    bool tallPixels = false;
};

class SharePicture {
  public:
    SharePicture(int width, int height, ShareScale scale, bool evenSize);

    int Zoom() const { return zoom_; }
    int Width() const { return outWidth_; }
    int Height() const { return outHeight_; }
    // The frame, RGB24 of Width() x Height(), rows top first.
    const std::vector<std::uint8_t>& Render(const ExportFrame& frame);

  private:
    int width_;
    int height_;
    int zoom_;
    bool tallPixels_;
    int outWidth_;
    int outHeight_;
    std::vector<std::uint8_t> rgb_;
};

} // namespace orvane
