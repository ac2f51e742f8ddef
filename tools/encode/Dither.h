// Error diffusion (Floyd-Steinberg, serpentine) of colour pictures onto a
// palette as the player shows it: each component 4 x its 6-bit value.
//
// libimagequant chooses the palettes; mapping every frame of a scene onto its
// palette with dithering is the many-colour path's biggest cost, and most of
// that cost is finding nearest colours. Here each colour's nearest entry is
// found once per palette (by its 6-bit colour) and kept.
#pragma once

#include "Bytes.h"
#include "MovieParts.h"
#include "VideoEncoder.h"

#include <cstdint>
#include <vector>

namespace orvane::encode {

class Ditherer {
  public:
    // The first `count` entries of `palette` (6-bit components) are used (at
    // least one, at most 256).
    Ditherer(const encoder::Palette& palette, unsigned count);

    // `rgb` (width * height * 3 bytes) as indices into the palette.
    void Map(const encoder::Bytes& rgb, encoder::Picture& picture);

  private:
    std::uint8_t Nearest(int r, int g, int b);

    std::vector<int> shown_;          // 3 components a used entry, 0..252
    std::vector<std::int16_t> cache_; // by 6-bit colour: its nearest entry, or -1
    std::vector<int> error_;          // two rows of diffused error, 3 a pixel, x16
};

} // namespace orvane::encode
