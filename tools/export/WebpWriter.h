// --webp: the frames as one animated, lossless WebP through libwebp's
// WebPAnimEncoder: every pixel exact, frame k shown from k / frame rate
// (rounded to the millisecond, never drifting), looping forever. The
// encoder merges a frame that repeats the one before into it. The animation
// is assembled in memory and written at Finish(): libwebp holds every encoded
// frame until then, so the memory it takes grows with the file.
//
// The RIFF size field is 32-bit and libwebp's largest chunk a little less: a
// file past kMaxWebpBytes is refused at Finish(), before a byte is written,
// never written with a wrapped size.
// Not thread-safe; one per output file.
#pragma once

#include "Result.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

class OutputFile;

// The largest WebP file: its RIFF size (the file less 8 bytes) must fit the
// 32-bit field and libwebp's largest chunk payload (0xFFFFFFFF - 9 bytes).
constexpr std::uint64_t kMaxWebpBytes = 0xFFFFFFFFull - 9 + 8;

class WebpWriter {
  public:
    WebpWriter();
    // The largest file written (kMaxWebpBytes unless set smaller, as tests
    // do to reach it with small movies).
    void SetSizeLimit(std::uint64_t bytes);
    ~WebpWriter();
    WebpWriter(const WebpWriter&) = delete;
    WebpWriter& operator=(const WebpWriter&) = delete;

    // Failures name `name`.
    Result<> Begin(const std::string& name, int width, int height, std::uint64_t rateNum,
                   std::uint64_t rateDen);
    // One frame, RGB24 of the size given.
    Result<> Frame(const std::uint8_t* rgb);
    // Ends the last frame at the animation's end and writes the file to
    // `out`; fails, with nothing written, for a file past the size limit.
    Result<> Finish(OutputFile& out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace orvane
