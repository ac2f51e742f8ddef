// The palette of a movie: 256 entries of red, green, blue (6-bit values as the
// file stores them, unscaled) and a flags byte.
#pragma once

#include <array>
#include <cstdint>

namespace orvane {

class TObject {
  public:
    virtual ~TObject() = default;
};

class TPalete : public TObject {
  public:
    std::array<std::uint8_t, 256 * 4> Entries{};

    // Entries first..first+count-1 become (r, g, b, flags) from count x 3 source bytes.
    void SetEntries(int first, int count, std::uint8_t flags, const std::uint8_t* source);
};

} // namespace orvane
