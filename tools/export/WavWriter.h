// A PCM WAV file in the canonical form: a 44-byte header (RIFF, a 16-byte fmt
// chunk, one data chunk) and the samples. Sizes are filled in by Finish().
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

namespace orvane {

class WavWriter {
  public:
    // Opens `path` for writing; false when it cannot be created.
    bool Open(const std::string& path, int channels, int sampleRate, int bitsPerSample);
    void Write(const std::uint8_t* data, std::size_t n);
    // Writes the final sizes; false when any write failed.
    bool Finish();

  private:
    std::ofstream out_;
    std::uint64_t dataBytes_ = 0;
};

} // namespace orvane
