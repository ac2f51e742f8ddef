/*
 * Formats a movie's header facts as text. Resolution and frame count are read straight from header
 * fields. Sample rate, bits per sample and channel count are added only when the movie has sound.
 */
#include "MovieInfo.h"

#include "TVMD.h"
#include "VmdLayout.h"

namespace orvane {

std::string MovieInfoText(const TVMD& movie) {
    std::string text = "Video Information";
    text += "\nResolution : " + std::to_string(movie.HeaderU16(vmd::kWidth)) + "x" +
            std::to_string(movie.HeaderU16(vmd::kHeight));
    text += "\nFrames      : " + std::to_string(movie.HeaderU16(vmd::kFrameCount));
    if (movie.HasSound()) {
        text += "\n\nSound Information";
        text += "\n" + std::to_string(movie.GetSampleRate()) + "Hz, " +
                std::to_string(movie.GetBitsPerSample()) + " bit(s), " +
                std::to_string(movie.GetChannels()) + " ch.";
    }
    return text;
}

} // namespace orvane
