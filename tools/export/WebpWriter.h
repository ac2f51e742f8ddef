// --webp: the frames as one animated, lossless WebP through libwebp's
// WebPAnimEncoder: every pixel exact, frame k shown from k / frame rate
// (rounded to the millisecond, never drifting), looping forever. The
// encoder merges a frame that repeats the one before into it. The animation
// is assembled in memory and written at Finish().
// Not thread-safe; one per output file.
#pragma once

#include "Result.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

class OutputFile;

class WebpWriter {
  public:
    WebpWriter();
    ~WebpWriter();
    WebpWriter(const WebpWriter&) = delete;
    WebpWriter& operator=(const WebpWriter&) = delete;

    // Failures name `name`.
    Result<> Begin(const std::string& name, int width, int height, std::uint64_t rateNum,
                   std::uint64_t rateDen);
    // One frame, RGB24 of the size given.
    Result<> Frame(const std::uint8_t* rgb);
    // Ends the last frame at the animation's end and writes the file to `out`.
    Result<> Finish(OutputFile& out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace orvane
