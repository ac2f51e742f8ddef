/*
 * Derives frames per second from the sound layout, one frame per sound slot, and gives a default
 * FrameRate when there is no sound or any factor is zero.
 */
#include "MovieTiming.h"

#include "container/TVMD.h"

namespace orvane {

FrameRate MovieFrameRate(const TVMD& movie) {
    if (!movie.HasSound())
        return {};
    const auto bytesPerFrame = static_cast<std::uint64_t>(movie.GetChannels()) *
                               static_cast<std::uint64_t>(movie.GetBitsPerSample() / 8);
    const auto rate = static_cast<std::uint64_t>(movie.GetSampleRate());
    const auto slotBytes = static_cast<std::uint64_t>(movie.GetSlotBytes());
    // samples per slot = slotBytes / bytesPerFrame; frames per second = rate / that.
    if (rate == 0 || slotBytes == 0 || bytesPerFrame == 0)
        return {};
    // Returns rate × bytesPerFrame over slotBytes. For example, 22050 Hz mono 16-bit with
    // 2940-byte slots gives 44100/2940 = 15.
    return {rate * bytesPerFrame, slotBytes};
}

} // namespace orvane
