/*
 * Turns a movie's picture size, frame count and sound shape into a one-line reason for refusing
 * it, or an empty string when nothing is refused. HeaderRefusal holds the checks made on loading.
 * PlaybackRefusal checks the 16-bit fields and frame count, reuses HeaderRefusal, then adds the
 * sound device's rate and slot limits. Each returns the first check that fails, so the order of
 * checks decides which reason is reported.
 */
#include "MovieLimits.h"

namespace orvane {

// Exactly kMaxFramePixels passes: 2048x2048 is accepted, 2049x2048 is refused.
std::string HeaderRefusal(std::uint64_t width, std::uint64_t height, const SoundShape* sound) {
    if (width * height > kMaxFramePixels) {
        return "the picture is too large (" + std::to_string(width) + "x" + std::to_string(height) +
               ")";
    }
    if (sound == nullptr)
        return {};
    if (sound->sliceCount == 0)
        return "the sound has no slices (slice count 0)";
    if (sound->sliceSize == 0)
        return "the sound has a slice size of 0";
    // The mask covers sliceCount minus spareSlots slots; with 2 spare slots, at least 3 slices are
    // needed.
    if (sound->sliceCount <= sound->spareSlots) {
        return "the sound's slice count (" + std::to_string(sound->sliceCount) +
               ") leaves no slot for its initial slices";
    }
    if (sound->ringBytes > kMaxAudioRingBytes)
        return "the sound ring is too large (" + std::to_string(sound->ringBytes) + " bytes)";
    return {};
}

std::string PlaybackRefusal(std::uint64_t width, std::uint64_t height, std::uint64_t frameCount,
                            const SoundShape* sound, std::uint32_t playedRate) {
    // The fields are range-checked first, so the product below is never taken of values past
    // 65535.
    if (width == 0 || height == 0 || width > kMaxFieldU16 || height > kMaxFieldU16) {
        return "the picture size " + std::to_string(width) + "x" + std::to_string(height) +
               " is outside 1x1..65535x65535";
    }
    if (width * height > kMaxFramePixels) {
        return "the picture is too large (" + std::to_string(width) + "x" + std::to_string(height) +
               "; the player shows at most " + std::to_string(kMaxFramePixels) + " pixels)";
    }
    if (frameCount == 0)
        return "the movie would have no frames";
    if (frameCount > kMaxFieldU16) {
        return "the movie would have " + std::to_string(frameCount) + " frames; it can hold " +
               std::to_string(kMaxFieldU16);
    }
    if (std::string header = HeaderRefusal(width, height, sound); !header.empty())
        return header;
    if (sound == nullptr)
        return {};
    if (playedRate < kMinPlayedSampleRate || playedRate > kMaxFieldU16) {
        return "the sample rate " + std::to_string(playedRate) + " Hz is outside the " +
               std::to_string(kMinPlayedSampleRate) + "-" + std::to_string(kMaxFieldU16) +
               " Hz the player plays";
    }
    // Sample frames in one slot: a 16-bit stereo slot of 4096 bytes divides by 2*16/8 = 4, giving
    // 1024.
    const std::uint64_t sampleFrames =
        sound->slotBytes / static_cast<std::uint64_t>(sound->channels * sound->bitsPerSample / 8);
    // The message's frames-a-second figure is playedRate over 32, e.g. 22050 / 32 = 689.
    if (sampleFrames < kMinSlotSampleFrames) {
        return "slices of " + std::to_string(sampleFrames) +
               " sample frames are too short for the player's sound device (" +
               std::to_string(kMinSlotSampleFrames) + " at least: at " +
               std::to_string(playedRate) + " Hz, " +
               std::to_string(playedRate / kMinSlotSampleFrames) + " frames a second at most)";
    }
    return {};
}

} // namespace orvane
