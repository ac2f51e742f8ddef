// The palette of a movie: 256 entries of red, green, blue (6-bit values as the
// file stores them, unscaled) and a flags byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane {

// A stored 6-bit colour component as it is shown: 4 times the value, kept to
// its low 8 bits (a stored value above 63 wraps, as the display always did).
constexpr std::uint8_t ShownComponent(std::uint8_t stored) {
    return static_cast<std::uint8_t>(4u * stored);
}

class TObject {
  public:
    virtual ~TObject() = default;
};

class TPalete : public TObject {
  public:
    std::array<std::uint8_t, 256 * 4> Entries{};

    // Entries first..first+count-1 become (r, g, b, flags) from count x 3 source bytes.
    void SetEntries(int first, int count, std::uint8_t flags, const std::uint8_t* source);

    // Entry i as it is shown: red, green, blue, 8 bits each.
    std::array<std::uint8_t, 3> Rgb(std::size_t i) const {
        return {ShownComponent(Entries[4 * i]), ShownComponent(Entries[4 * i + 1]),
                ShownComponent(Entries[4 * i + 2])};
    }
};

} // namespace orvane
