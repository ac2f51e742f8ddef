// The picture the shared outputs (--webm, --webp) write for each frame: the
// frame at a whole-number zoom, with 4:3 rows when asked, padded with black
// on the right and at the bottom to even sizes when the codec needs them.
// This is the one place such a picture is made: whatever is drawn over the
// scaled picture belongs here.
#pragma once

#include "Result.h"

#include <cstdint>
#include <vector>

namespace orvane {

struct ExportFrame;

struct ShareScale {
    int zoom = 1; // 1..8; 0: the smallest zoom whose picture reaches 1080 rows
    bool tallPixels = false;
};

// The largest side a shared picture may have: what browsers play, and a
// bound on the memory a large movie at a large scale takes (8192 x 8192 RGB
// is 192 MiB).
inline constexpr int kMaxShareSide = 8192;

class SharePicture {
  public:
    // The picture for a movie of width x height; a failure (without the
    // output's name) when the scale asked for makes it larger than
    // kMaxShareSide. --scale auto stays within it.
    static Result<SharePicture> Make(int width, int height, ShareScale scale, bool evenSize);

    int Zoom() const { return zoom_; }
    int Width() const { return outWidth_; }
    int Height() const { return outHeight_; }
    // The frame, RGB24 of Width() x Height(), rows top first.
    const std::vector<std::uint8_t>& Render(const ExportFrame& frame);

  private:
    SharePicture(int width, int height, int zoom, bool tallPixels, bool evenSize);

    int width_;
    int height_;
    int zoom_;
    bool tallPixels_;
    int outWidth_;
    int outHeight_;
    std::vector<std::uint8_t> rgb_;
};

} // namespace orvane
