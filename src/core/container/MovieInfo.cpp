/*
 * Builds the movie information text from a loaded header: picture size and frame count always,
 * then a sound paragraph after a blank line only when the movie has sound.
 */
#include "MovieInfo.h"

#include "MovieFacts.h"
#include "VmdLayout.h"

#include <sstream>

namespace orvane {

std::string MovieInfoText(const MovieFacts& movie) {
    std::ostringstream text;
    text << "Video Information";
    text << "\nResolution : " << movie.HeaderU16(vmd::kWidth) << "x"
         << movie.HeaderU16(vmd::kHeight);
    text << "\nFrames      : " << movie.HeaderU16(vmd::kFrameCount);
    if (movie.HasSound()) {
        text << "\n\nSound Information";
        text << "\n"
             << movie.GetSampleRate() << "Hz, " << movie.GetBitsPerSample() << " bit(s), "
             << movie.GetChannels() << " ch.";
    }
    return text.str();
}

} // namespace orvane
