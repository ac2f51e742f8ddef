// A movie's sound as Opus packets for a WebM file: PCM as the WAV output
// holds it (8-bit unsigned or 16-bit signed, interleaved) is resampled to
// 48 kHz with libsoxr and encoded with libopus in 20 ms packets. The track is
// made exactly `totalSamples` (at 48 kHz) long: sound past it is dropped,
// silence fills what is missing, and the last packet says how much of its
// end to discard.
// Not thread-safe; one per output file.
#pragma once

#include "Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvane {

inline constexpr int kOpusRate = 48000;
inline constexpr int kOpusFrameSamples = 960; // 20 ms

class OpusTrack {
  public:
    // A packet, the time its first sample is heard (in 48 kHz samples from
    // the track's start) and, on the last one, the samples to discard at its end.
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size, std::int64_t sample,
                                    std::int64_t discard)>;

    OpusTrack();
    ~OpusTrack();
    OpusTrack(const OpusTrack&) = delete;
    OpusTrack& operator=(const OpusTrack&) = delete;

    Result<> Open(int channels, int sampleRate, int bitsPerSample, std::int64_t totalSamples,
                  Sink sink);
    Result<> Write(const std::uint8_t* pcm, std::size_t bytes);
    Result<> Finish();

    // The OpusHead block a Matroska track carries as its codec data.
    std::vector<std::uint8_t> CodecPrivate() const;
    // Samples at 48 kHz the decoder drops at the start.
    int PreSkip() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace orvane
