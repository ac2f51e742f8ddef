// Reads the encoder's input sound: a PCM WAV file, 8 or 16 bits, one or two
// channels, any rate.
#pragma once

#include "Result.h"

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

// Parses the bytes of a WAV file; the failure is the reason alone.
Result<WavSound> ParseWav(const std::vector<std::uint8_t>& file);

// Sees the format (no samples yet) and the number of samples (all channels)
// the data chunk claims; a failure it returns refuses the file as it is.
using WavCheck = std::function<Result<>(const WavSound&, std::uint64_t)>;

// Reads and parses `path`; a failure names the file ("PATH: reason", with
// the OS reason when it cannot be opened or read). Before the sound data is
// read, `check` (when given) may refuse the file without reading more.
Result<WavSound> ReadWav(const std::string& path, const WavCheck& check = {});

} // namespace orvane::encode
