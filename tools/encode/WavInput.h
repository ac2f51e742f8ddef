// Reads the encoder's input sound: a PCM WAV file, 8 or 16 bits, one or two
// channels, any rate.
#pragma once

#include <cstdint>
#include <functional>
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

// Reads and parses `path`. Before the sound data is read, `check` (when
// given) sees the format and the number of samples (all channels) the data
// chunk claims; a reason it returns refuses the file without reading more.
bool ReadWav(const std::string& path, WavSound& sound, std::string& error,
             const std::function<std::string(const WavSound&, std::uint64_t)>& check = {});

} // namespace orvane::encode
