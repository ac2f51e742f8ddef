// Reads the PCM WAV files the exporter writes (and any other plain PCM WAV):
// the format chunk's fields and the data chunk's bytes.
#pragma once

#include "EncoderNames.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::testing {

struct WavFile {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
    std::vector<std::uint8_t> data;
};

// Empty when the bytes are not a RIFF/WAVE file with a format and a data chunk.
std::optional<WavFile> ParseWav(const std::vector<std::uint8_t>& bytes);

} // namespace orvane::testing
