// --subtitles: the picture outputs' frames with the text burnt in, inside
// each frame's 256 colours, exactly as orvane-encode burns it into a movie.
#pragma once

#include "FrameImage.h"

#include "subtitles/CueBurner.h"
#include "subtitles/SubtitleTrack.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

class TVMD;

class BurnedFrames {
  public:
    // Loads the subtitles and looks at the movie's frames 0..last once (a
    // second reading of the file) to know which palette entries are free
    // while each cue shows. Returns the reason it cannot, or "".
    std::string Open(const std::string& subtitlesPath, const std::string& moviePath,
                     std::int32_t last);

    // Frame n (the movie's current frame) as the outputs write it; `palette`
    // receives its shown colours.
    const std::uint8_t* Frame(const TVMD& movie, std::int32_t n, DisplayPalette& palette);

  private:
    std::unique_ptr<subtitles::SubtitleTrack> track_;
    std::unique_ptr<subtitles::CueBurner> burner_;
    std::vector<std::uint8_t> pixels_;
};

} // namespace orvane
