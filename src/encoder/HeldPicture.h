// A colour picture as the encoder holds it while it makes the movie's
// palettes: one byte a pixel and a table of its colours when it has at most
// 256 (as every frame exported from a movie has), else three bytes a pixel.
// Thousands of large frames then take a third of the memory.
#pragma once

#include "Bytes.h"

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace orvane::encoder {

class HeldPicture {
  public:
    HeldPicture() = default;

    // `rgb` is RGB24, 3 bytes a pixel.
    static HeldPicture Hold(Bytes rgb);
    // A picture that is not held but loaded by `load` (RGB24 of `pixels`
    // pixels) each time it is needed: for many large pictures of more than
    // 256 colours that can be read again. `load` throws when it cannot.
    static HeldPicture Reloaded(std::size_t pixels, std::function<Bytes()> load);

    // The picture as RGB24.
    Bytes Rgb() const;
    // The same without a copy when it is held as RGB24; else it is made in
    // `scratch`, which is returned.
    const Bytes& RgbIn(Bytes& scratch) const;

    // Whether it is held as indices into its colours.
    bool Indexed() const { return !colours_.empty(); }
    const Bytes& Indices() const { return data_; }
    const std::vector<std::array<std::uint8_t, 3>>& Colours() const { return colours_; }

    std::size_t Pixels() const { return pixels_; }

  private:
    std::size_t pixels_ = 0;
    Bytes data_; // indices, or RGB24, or nothing when reloaded
    std::vector<std::array<std::uint8_t, 3>> colours_;
    std::function<Bytes()> load_;
};

// Each of `frames` (RGB24) held.
std::vector<HeldPicture> HoldAll(std::vector<Bytes> frames);

} // namespace orvane::encoder
