// The frames the picture outputs write: the movie's frame at the size
// --scale and --aspect ask (whole pixels repeated, still 8-bit indices), with
// the --subtitles text burnt in at that size, inside the frame's 256 colours,
// exactly as orvane-encode burns it into a movie. Without either, the frames
// are the movie's own.
#pragma once

#include "DisplayColours.h"
#include "Result.h"
#include "SharePicture.h"

#include "subtitles/CueBurner.h"
#include "subtitles/SubtitleTrack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class TVMD;

class PictureFrames {
  public:
    explicit PictureFrames(PictureSize size) : size_(size) {}

    // Loads the subtitles and looks at the movie's frames 0..last once (a
    // second reading of the file) to know which palette entries are free
    // while each cue shows.
    Result<> BurnSubtitles(const std::string& subtitlesPath, const std::string& moviePath,
                           std::int32_t last);

    const PictureSize& Size() const { return size_; }

    // Frame n (the movie's current frame) as the outputs write it, Size()
    // large; `palette` receives its shown colours. Valid until the next call.
    const std::uint8_t* Frame(const TVMD& movie, std::int32_t n, DisplayPalette& palette);
    // A failure once a frame's text took longer than its budget to lay out.
    Result<> Burnt() const;

  private:
    PictureSize size_;
    std::unique_ptr<subtitles::SubtitleTrack> track_;
    std::unique_ptr<subtitles::CueBurner> burner_;
    std::vector<std::uint8_t> pixels_;
};

} // namespace orvane
