// --webm: the frames as VP9 and the sound as Opus in one WebM file.
//
// Frame k of the export starts at k / frame rate (rounded to the file's
// millisecond), the sound starts with the first frame, as playback starts
// them together, and is cut or filled with silence to the pictures' length:
// the player stops the sound when its last frame's time is over.
// Not thread-safe; one per output file.
#pragma once

#include "OpusTrack.h"
#include "Vp9Encoder.h"
#include "WebmMuxer.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

namespace orvane {

// round(a x b / c), for times: a x b may not fit in 64 bits, c does.
std::uint64_t MulDivRound(std::uint64_t a, std::uint64_t b, std::uint64_t c);

struct WebmSound {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
};

class WebmWriter {
  public:
    // `video`: size (even), frame rate, quality. `frames`: how many will come.
    // `sound`: the PCM layout Sound() receives, none for a silent movie.
    std::string Begin(std::FILE* out, const Vp9Settings& video, std::int64_t frames,
                      std::optional<WebmSound> sound);
    // One frame, RGB24 of the size given.
    std::string Frame(const std::uint8_t* rgb);
    // Sound bytes as the WAV output holds them.
    std::string Sound(const std::uint8_t* pcm, std::size_t bytes);
    std::string Finish();

    // Frame k's start in the file's milliseconds.
    static std::int64_t FrameTimeMs(std::int64_t k, std::uint64_t rateNum, std::uint64_t rateDen);

  private:
    Vp9Settings video_;
    Vp9Encoder vp9_;
    std::optional<OpusTrack> opus_;
    WebmMuxer muxer_;
    std::string error_; // the first failure of a sink
};

} // namespace orvane
