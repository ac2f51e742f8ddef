// The palette most test movies use: every index a different colour, so that a
// wrong index shows as a wrong colour. `shift` moves the red ramp, for movies
// whose palette changes.
#pragma once

#include "MovieBuilder.h"

#include <cstddef>

namespace orvane::testing {

inline Palette RampPalette(int shift = 0) {
    Palette palette{};
    for (std::size_t i = 0; i < 256; ++i) {
        palette[3 * i] = static_cast<std::uint8_t>((i + static_cast<std::size_t>(shift)) & 63);
        palette[3 * i + 1] = static_cast<std::uint8_t>((i >> 2) & 63);
        palette[3 * i + 2] = static_cast<std::uint8_t>(63 - (i & 63));
    }
    return palette;
}

} // namespace orvane::testing
