// --webm: the frames as VP9 and the sound as Opus in one WebM file.
//
// Frame k of the export starts at k / frame rate (rounded to the file's
// millisecond, never drifting), the sound starts with the first frame, as
// playback starts them together, and is cut or filled with silence to the
// pictures' length: the player stops the sound when its last frame's time is
// over. Not thread-safe; one per output file.
#pragma once

#include "OpusTrack.h"
#include "Result.h"
#include "Vp9Encoder.h"
#include "WebmMuxer.h"

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

class OutputFile;

// round(a x b / c), for times: a x b may not fit in 64 bits, c does.
std::uint64_t MulDivRound(std::uint64_t a, std::uint64_t b, std::uint64_t c);

struct WebmSound {
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;
};

class WebmWriter {
  public:
    // Writes to `out` (which must outlive the writer); failures name `name`.
    // `video`: size (even), frame rate, quality. `frames`: how many will come.
    // `sound`: the PCM layout Sound() receives, none for a silent movie.
    Result<> Begin(OutputFile& out, const std::string& name, const Vp9Settings& video,
                   std::int64_t frames, std::optional<WebmSound> sound);
    // One frame: 8-bit indices of width x height (at most the size given)
    // and their colours (256 x red, green, blue); black pads the rest.
    Result<> Frame(const std::uint8_t* indices, int width, int height, const std::uint8_t* palette);
    // Sound bytes as the WAV output holds them.
    Result<> Sound(const std::uint8_t* pcm, std::size_t bytes);
    Result<> Finish();

    // Frame k's start in the file's milliseconds.
    static std::int64_t FrameTimeMs(std::int64_t k, std::uint64_t rateNum, std::uint64_t rateDen);

  private:
    // A codec's failure, named after the file; the file's own failures are named already.
    Result<> Named(Result<> r) const;

    std::string name_;
    Vp9Settings video_;
    Vp9Encoder vp9_;
    std::optional<OpusTrack> opus_;
    WebmMuxer muxer_;
    std::optional<Failure> muxFailure_; // the first failure of the muxer, met in a codec's sink
};

} // namespace orvane
