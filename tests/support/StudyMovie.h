// Generated movies for random access: a ball moving over a patterned ground,
// with the sound in any layout. The varied kind cycles through every video
// method, plain and packed data in both LZ modes, palette changes, and silent
// slices both in the initial mask and later; the plain kind (for long
// benchmark movies) codes only the ball's area with line runs.
#pragma once

#include "MovieBuilder.h"

#include <cstdint>
#include <string>

namespace orvane::testing {

struct StudyMovieSpec {
    int frames = 40;
    std::uint16_t width = 24;
    std::uint16_t height = 16;
    SoundLayout sound = SoundLayout::Mono8;
    std::uint16_t sampleRate = 22050;
    std::uint16_t sliceSize = 16;
    std::uint16_t sliceCount = 5;
    std::uint16_t extraFlags = 0; // vmd::kSoundLeadingSlice, vmd::kSoundOneFewer
    bool varied = true;
    int ballSize = 6;
    // When above 0, the sound repeats after this many slices (long movies
    // build much faster); not for the interleaved layout, whose predictors
    // run on.
    int distinctSlices = 0;
};

Bytes BuildStudyMovie(const StudyMovieSpec& spec);

} // namespace orvane::testing
