// Drop-in movies: a new movie made from an original, for putting changed
// pictures back into a game. The original's shape is kept (its header: size,
// palette, frame rate, sound layout, ring and flags) and every part that is
// not replaced is copied byte for byte, the sound's parts always; a frame
// whose picture and palette are unchanged keeps its own video parts as long
// as the image before it is the original's too.
#pragma once

#include "Bytes.h"
#include "MovieParts.h"
#include "PackLZ.h"
#include "Result.h"
#include "VideoEncoder.h"

#include "container/MovieTiming.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {
class TVMD;
class MovieFile;
} // namespace orvane

namespace orvane::encoder {

// An original movie, decoded frame by frame from the first, with each frame's
// parts as they are stored. Failures (a file that is not a movie, is refused,
// or whose parts do not lie where their sizes say) are Failures naming the file.
class OriginalFrames {
  public:
    static Result<std::unique_ptr<OriginalFrames>> Open(const std::string& path);
    ~OriginalFrames();

    int Width() const;
    int Height() const;
    std::size_t FrameCount() const;
    FrameRate Rate() const;
    bool HasSound() const;
    std::uint64_t FileSize() const;
    // The header as the file stores it (the decoder's own copy is adjusted).
    const std::array<std::uint8_t, 814>& Header() const { return header_; }

    // Decodes the next frame and reads its parts; a failure when the frame
    // cannot be copied exactly.
    Result<> Next();
    std::size_t Frame() const { return next_ - 1; } // the frame Next decoded
    const std::uint8_t* Pixels() const;
    Palette CurrentPalette() const;
    const std::vector<Part>& Parts() const { return parts_; }

  private:
    OriginalFrames();
    std::unique_ptr<TVMD> movie_;
    std::unique_ptr<MovieFile> raw_;
    std::vector<Part> parts_;
    std::array<std::uint8_t, 814> header_{};
    std::size_t next_ = 0;
};

struct DropInStats {
    std::size_t frames = 0;
    std::size_t framesChanged = 0;  // picture or palette differs from the original's
    std::size_t videoPartsKept = 0; // copied as they are
    std::size_t videoPartsMade = 0; // encoded anew
    std::size_t paletteParts = 0;   // of those made, carrying a palette
};

// Frame n's picture and palette as the original shows them; the function may
// change them and says whether it did.
using ChangeFrame = std::function<bool(std::size_t n, Picture& picture, Palette& palette)>;

// The new movie's bytes. `original` must be freshly opened; fails as Next does.
Result<Bytes> MakeDropIn(OriginalFrames& original, const ChangeFrame& change, DropInStats& stats,
                         const LZOptions& lz = {});

} // namespace orvane::encoder
