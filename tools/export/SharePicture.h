// The size of the pictures every picture output (--png, --gif, --video,
// --webm, --webp) writes: the frame at a whole-number zoom, with 4:3 rows
// when asked (--scale, --aspect); and the RGB picture the shared outputs
// (--webm, --webp) make of such a frame, padded with black on the right and
// at the bottom to even sizes when the codec needs them.
#pragma once

#include "Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct ExportFrame;

struct ShareScale {
    int zoom = 1; // 1..8; 0: the smallest zoom whose picture reaches 1080 rows
    bool tallPixels = false;
};

// The largest side a picture may have: what browsers play, and a bound on
// the memory a large movie at a large scale takes (8192 x 8192 RGB is
// 192 MiB).
inline constexpr int kMaxShareSide = 8192;

// The pictures' size for a movie of width x height.
struct PictureSize {
    int zoom = 1;
    bool tallPixels = false;
    int width = 0;
    int height = 0;
    // False when the pictures are the movie's own frames, pixel for pixel.
    bool Scaled() const { return zoom != 1 || tallPixels; }
};

// Every export stays within this much memory (peak resident set): the
// pictures' size is bounded by what the outputs asked for take per pixel,
// beyond what any export takes (the decoder, the sound, the libraries).
inline constexpr double kExportMemoryMiB = 256;
inline constexpr double kExportBaseMemoryMiB = 28;

// The memory the picture outputs of a run take: MiB per million pixels in
// all (ExportOutputs()'s figures added up) and their options, for messages.
struct PictureMemory {
    double mibPerMegapixel = 0;
    std::string outputs; // "--webm", "--gif and --webm"
    // The most pixels a picture may have; no bound when no output writes pictures.
    std::uint64_t MaxPixels() const;
};

// A failure (without the output's name) when the scale asked for makes the
// picture larger than kMaxShareSide on a side or than `memory` allows;
// --scale auto steps down to the largest zoom within both.
Result<PictureSize> ResolvePictureSize(int width, int height, ShareScale scale,
                                       const PictureMemory& memory);

class SharePicture {
  public:
    // For frames of width x height (already scaled).
    SharePicture(int width, int height, bool evenSize);

    int Width() const { return outWidth_; }
    int Height() const { return outHeight_; }
    // The frame, RGB24 of Width() x Height(), rows top first.
    const std::vector<std::uint8_t>& Render(const ExportFrame& frame);

  private:
    int outWidth_;
    int outHeight_;
    std::vector<std::uint8_t> rgb_;
};

} // namespace orvane
