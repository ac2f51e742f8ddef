// The frame as the display shows it: colour indices and the palette's colours
// as they are shown (TPalete::Rgb). Every output that writes colours takes
// them from here.
#pragma once

#include <array>
#include <cstdint>

namespace orvane {

class TVMD;

// 256 x (red, green, blue).
using DisplayPalette = std::array<std::uint8_t, 768>;

DisplayPalette DisplayColours(const TVMD& movie);

} // namespace orvane
