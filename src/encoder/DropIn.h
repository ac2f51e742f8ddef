// Drop-in movies: a new movie made from an original, for putting changed
// pictures back into a game. The original's shape is kept (its header: size,
// palette, frame rate, sound layout, ring and flags) and its parts are copied
// byte for byte: the sound's always, a frame's video parts whenever its
// picture and palette are unchanged (a frame without a video part stays
// without one). Where the image shown differs from the original's (a frame
// with text, or the frame after it), the frame gets one more video part over
// the difference after its own; a changed frame whose new picture codes
// smaller on its own gets that instead of its parts. So the movie grows by
// what the changes take, not by what it keeps.
//
// The new movie is written out as it is laid out: the copied parts are read
// back from the original while it is written, never held.
#pragma once

#include "Bytes.h"
#include "MovieParts.h"
#include "MovieWriter.h"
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
    // The frame's parts, each payload left in the file (Part::stored).
    const std::vector<Part>& Parts() const { return parts_; }
    // Reads a stored payload of Parts() back from the file.
    Result<> ReadStored(const StoredPayload& stored, Bytes& into) const;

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
    std::size_t videoPartsMade = 0; // encoded anew (over the kept ones or instead of them)
    std::size_t paletteParts = 0;   // of those made, carrying a palette
};

// Frame n's picture and palette as the original shows them; the function may
// change them and says whether it did.
using ChangeFrame = std::function<bool(std::size_t n, Picture& picture, Palette& palette)>;

struct DropInSettings {
    LZOptions lz;
    std::uint64_t sizeLimit = kMaxMovieBytes; // MovieWriter::SetSizeLimit
    std::string outputName;                   // names the movie in a refusal for its size
};

// Writes the new movie to `write` and gives its size. `original` must be
// freshly opened. Fails as Next does, as MovieWriter::WriteTo does (a movie
// past the size limit is refused at the frame that passes it, before a byte
// is written), or when the original cannot be read back.
Result<std::uint64_t> MakeDropIn(OriginalFrames& original, const ChangeFrame& change,
                                 DropInStats& stats, const MovieWriter::ByteSink& write,
                                 const DropInSettings& settings = {});

} // namespace orvane::encoder
