// --webp: the frames as one animated, lossless WebP through libwebp's
// WebPAnimEncoder: every pixel exact, frame k shown from k / frame rate
// (rounded to the millisecond, never drifting), looping forever. The
// animation is assembled in memory and written at Finish().
// Not thread-safe; one per output file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace orvane {

class WebpWriter {
  public:
    WebpWriter();
    ~WebpWriter();
    WebpWriter(const WebpWriter&) = delete;
    WebpWriter& operator=(const WebpWriter&) = delete;

    std::string Begin(int width, int height, std::uint64_t rateNum, std::uint64_t rateDen);
    // One frame, RGB24 of the size given.
    std::string Frame(const std::uint8_t* rgb);
    // Ends the last frame at the animation's end and writes the file to `out`.
    std::string Finish(std::FILE* out);

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace orvane
