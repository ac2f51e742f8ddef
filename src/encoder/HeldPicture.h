// A colour picture as the encoder holds it while it makes the movie's
// palettes: one byte a pixel and a table of its colours when it has at most
// 256 (as every frame exported from a movie has), else three bytes a pixel.
// Thousands of large frames then take a third of the memory.
#pragma once

#include "Bytes.h"

#include <array>
#include <cstddef>
#include <vector>

namespace orvane::encoder {

class HeldPicture {
  public:
    HeldPicture() = default;

    // `rgb` is RGB24, 3 bytes a pixel.
    static HeldPicture Hold(Bytes rgb);

    // The picture as RGB24.
    Bytes Rgb() const;

    // Whether it is held as indices into its colours.
    bool Indexed() const { return !colours_.empty(); }
    const Bytes& Indices() const { return data_; }
    const std::vector<std::array<std::uint8_t, 3>>& Colours() const { return colours_; }
    // RGB24, when it is not indexed.
    const Bytes& RgbData() const { return data_; }

    std::size_t Pixels() const { return Indexed() ? data_.size() : data_.size() / 3; }

  private:
    Bytes data_; // indices, or RGB24
    std::vector<std::array<std::uint8_t, 3>> colours_;
};

// Each of `frames` (RGB24) held.
std::vector<HeldPicture> HoldAll(std::vector<Bytes> frames);

} // namespace orvane::encoder
