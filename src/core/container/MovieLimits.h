// The shapes of movie this player opens and plays as written, in one place:
// LoadHeader refuses what HeaderRefusal names, the sound device refuses the
// slots and rates PlaybackRefusal adds, and the encoder checks both before
// it writes anything.
#pragma once

#include "SoundShape.h"

#include <cstdint>
#include <string>

namespace orvane {

// Nothing plausible comes near these (real movies are at most 640x480, a
// third of a million pixels). With 4 Mi pixels, the frame image, the working
// buffers and the player's surfaces in every display mode stay well inside a
// quarter of a gigabyte.
constexpr std::uint64_t kMaxFramePixels = 4ull * 1024 * 1024;
constexpr std::uint64_t kMaxAudioRingBytes = 64ull * 1024 * 1024;
// FrameCount, Width, Height and SampleRate are 16-bit fields.
constexpr std::uint32_t kMaxFieldU16 = 65535;
// The sound device works in periods of at least half a slot and at least 16
// sample frames (SDL reports finished buffers once a period), at 1000 Hz or
// more: a shorter slot or a slower rate is refused and the movie plays silently.
constexpr std::uint32_t kMinSlotSampleFrames = 32;
constexpr std::uint32_t kMinPlayedSampleRate = 1000;
// The header's SampleRate 22222 is played as 22050.
constexpr std::uint32_t kRateReadAs22050 = 22222;
// The rate the player plays a header's SampleRate at.
constexpr std::uint32_t PlayedSampleRate(std::uint32_t headerRate) {
    return headerRate == kRateReadAs22050 ? 22050u : headerRate;
}

// Why LoadHeader refuses a movie of this picture size and sound (nullptr:
// no sound), or an empty string when it opens it.
std::string HeaderRefusal(std::uint64_t width, std::uint64_t height, const SoundShape* sound);

// HeaderRefusal, and beyond it why the player would not play the movie as
// written: no frames, a sample rate or slot the sound device refuses. The
// sample rate is the one played (22050 for a header's 22222).
std::string PlaybackRefusal(std::uint64_t width, std::uint64_t height, std::uint64_t frameCount,
                            const SoundShape* sound, std::uint32_t playedRate);

} // namespace orvane
