// Reads the encoder's input sound: a PCM WAV file, 8 or 16 bits, one or two
// channels, any rate.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::encode {

struct WavSound {
    int channels = 0;
    int bits = 0;
    std::uint32_t sampleRate = 0;
    // Signed 16-bit samples, channels interleaved; 8-bit sound is widened
    // ((v - 128) * 256), so its high bytes give the samples back exactly.
    std::vector<std::int16_t> samples;
};

// Parses the bytes of a WAV file; on failure returns false with the reason.
bool ParseWav(const std::vector<std::uint8_t>& file, WavSound& sound, std::string& error);

// Reads and parses `path`.
bool ReadWav(const std::string& path, WavSound& sound, std::string& error);

} // namespace orvane::encode
