// A PCM WAV file in the canonical form: a 44-byte header (RIFF, a 16-byte fmt
// chunk, one data chunk) and the samples. Sizes are filled in by Finish(),
// which also puts the file in place; until then it lives under a temporary
// name and is removed if the writer is destroyed unfinished. Into a pipe or
// standard output, where nothing can be filled in afterwards, both sizes say
// 0xFFFFFFFF, which readers of streamed WAV take as "until the end".
// Failures name the file.
#pragma once

#include "OutputFile.h"
#include "Result.h"

#include <cstdint>
#include <string>

namespace orvane {

// The most sample bytes a WAV file's 32-bit size fields can describe (the
// RIFF size counts the 36 header bytes after it and a pad byte).
constexpr std::uint64_t kMaxWavDataBytes = 0xFFFFFFFFull - 36 - 1;

class WavWriter {
  public:
    // Creates the file and writes its header. `maxDataBytes` is the most
    // sound it takes (kMaxWavDataBytes; tests reach a smaller one).
    Result<> Open(const std::string& path, int channels, int sampleRate, int bitsPerSample,
                  std::uint64_t maxDataBytes = kMaxWavDataBytes);
    // Fails, with nothing of it written, when the sound would grow past the
    // most it takes (a file is then removed unless finished; a pipe has had
    // what came before); fails too when the write fails.
    Result<> Write(const std::uint8_t* data, std::size_t n);
    // Writes the final sizes and renames the file into place.
    Result<> Finish();

  private:
    OutputFile out_;
    std::uint64_t dataBytes_ = 0;
    std::uint64_t maxDataBytes_ = kMaxWavDataBytes;
    bool streamed_ = false;
};

} // namespace orvane
