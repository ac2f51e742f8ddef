/*
 * Keeps the volume within range and scales PCM samples in place.
 */
#include "platform/OutputLevel.h"

#include <algorithm>

namespace orvane {

void OutputLevel::SetVolume(int percent) {
    volume_.store(std::clamp(percent, 0, kFullVolume));
}

void ScaleSamples(std::uint8_t* bytes, std::size_t size, int bitsPerSample, int percent) {
    if (bytes == nullptr || percent >= kFullVolume)
        return;
    // A negative percent counts as 0, which gives silence.
    const int gain = std::max(percent, 0);
    // Unsigned 8-bit samples scale around 128: at 50 %, 200 becomes 128 + 72 * 50 / 100 = 164.
    if (bitsPerSample == 8) {
        for (std::size_t i = 0; i < size; ++i)
            bytes[i] = static_cast<std::uint8_t>(128 + (bytes[i] - 128) * gain / kFullVolume);
        return;
    }
    if (bitsPerSample != 16)
        return;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        // Rebuilds the signed little-endian sample: at 50 %, -300 becomes -150, stored low byte
        // first.
        const auto sample = static_cast<std::int16_t>(bytes[i] | (bytes[i + 1] << 8));
        const int scaled = sample * gain / kFullVolume;
        bytes[i] = static_cast<std::uint8_t>(scaled & 0xFF);
        bytes[i + 1] = static_cast<std::uint8_t>((scaled >> 8) & 0xFF);
    }
}

} // namespace orvane
