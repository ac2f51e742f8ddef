#include "MovieTiming.h"

#include "MovieFacts.h"

namespace orvane {

FrameRate MovieFrameRate(const MovieFacts& movie) {
    if (!movie.HasSound())
        return {};
    const SoundShape& sound = movie.Sound;
    const auto bytesPerSampleFrame = static_cast<std::uint64_t>(sound.channels) *
                                     static_cast<std::uint64_t>(sound.bitsPerSample / 8);
    const auto rate = static_cast<std::uint64_t>(movie.GetSampleRate());
    // Samples per slot = slotBytes / bytesPerSampleFrame; frames per second = rate / that.
    if (rate == 0 || sound.slotBytes == 0 || bytesPerSampleFrame == 0)
        return {};
    return {rate * bytesPerSampleFrame, sound.slotBytes};
}

} // namespace orvane
