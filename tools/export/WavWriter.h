// A PCM WAV file in the canonical form: a 44-byte header (RIFF, a 16-byte fmt
// chunk, one data chunk) and the samples. Sizes are filled in by Finish(),
// which also puts the file in place; until then it lives under a temporary
// name and is removed if the writer is destroyed unfinished.
#pragma once

#include "OutputFile.h"

#include <cstdint>
#include <string>

namespace orvane {

// The most sample bytes a WAV file's 32-bit size fields can describe (the
// RIFF size counts the 36 header bytes after it and a pad byte).
constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36 - 1;

class WavWriter {
  public:
    // Creates the file; false when it cannot be (Error() says why: "cannot be
    // written: <reason>").
    bool Open(const std::string& path, int channels, int sampleRate, int bitsPerSample);
    // False, with nothing written, when the sound would grow past
    // kMaxWavDataBytes; false too when the write fails.
    bool Write(const std::uint8_t* data, std::size_t n);
    // Writes the final sizes and renames the file into place; false when that fails.
    bool Finish();
    const std::string& Error() const { return error_; }

  private:
    bool Put(const void* data, std::size_t n);
    bool Fail();

    OutputFile out_;
    std::uint64_t dataBytes_ = 0;
    std::string error_;
};

} // namespace orvane
