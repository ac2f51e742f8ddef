#include "MovieTiming.h"

#include "MovieFacts.h"

namespace orvane {

FrameRate MovieFrameRate(const MovieFacts& movie) {
    // The header image already holds the played rate.
    return PlayedFrameRate(movie.HasSound() ? &movie.Sound : nullptr,
                           static_cast<std::uint32_t>(movie.GetSampleRate()));
}

FrameRate PlayedFrameRate(const SoundShape* sound, std::uint32_t playedRate) {
    if (sound == nullptr)
        return {};
    const auto bytesPerSampleFrame = static_cast<std::uint64_t>(sound->channels) *
                                     static_cast<std::uint64_t>(sound->bitsPerSample / 8);
    const std::uint64_t rate = playedRate;
    // Samples per slot = slotBytes / bytesPerSampleFrame; frames per second = rate / that.
    if (rate == 0 || sound->slotBytes == 0 || bytesPerSampleFrame == 0)
        return {};
    return {rate * bytesPerSampleFrame, sound->slotBytes};
}

} // namespace orvane
