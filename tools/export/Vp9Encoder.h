// VP9 pictures through libvpx: 8-bit pictures and their colours in,
// compressed frames out. The colours are converted to the codec's planes
// straight from the indices, without an RGB picture in between.
//
// Lossy: BT.601 studio-range 4:2:0 (profile 0), constant quality. Lossless:
// VP9's lossless mode on 4:4:4 planes holding green, blue and red as they are
// (profile 1, sRGB colour space), so decoding gives back every RGB value.
// Not thread-safe; one encoder per output file.
#pragma once

#include "Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvane {

struct Vp9Settings {
    int width = 0; // even
    int height = 0;
    std::uint64_t rateNum = 10; // frames per second = rateNum / rateDen
    std::uint64_t rateDen = 1;
    int quality = 24; // constant-quality level, 0 (best) .. 63
    bool lossless = false;
    unsigned threads = 0; // 0: by the picture's size (one up to 640x480, else two)
};

class Vp9Encoder {
  public:
    // Receives each compressed frame: its bytes, its frame number, whether it is a key frame.
    using Sink = std::function<void(const std::uint8_t* data, std::size_t size, std::int64_t frame,
                                    bool key)>;

    Vp9Encoder();
    ~Vp9Encoder();
    Vp9Encoder(const Vp9Encoder&) = delete;
    Vp9Encoder& operator=(const Vp9Encoder&) = delete;

    // A failure carries the reason libvpx gave.
    Result<> Open(const Vp9Settings& settings, Sink sink);
    // One frame: `indices` (width x height, rows top first, at most the
    // encoder's size) with `palette` (256 x red, green, blue), at the top
    // left of the encoder's picture, black beyond it.
    Result<> Encode(const std::uint8_t* indices, int width, int height,
                    const std::uint8_t* palette);
    // Drains the frames the encoder still holds.
    Result<> Finish();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace orvane
