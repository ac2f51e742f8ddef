// Burning text into an 8-bit picture without leaving its 256 colours.
//
// A palette's entries that no pixel uses while the text shows may take the
// text's colours (its fill, outline, and steps between the two heaviest for
// anti-aliasing), which changes nothing visible outside the text. Every text
// pixel then takes the entry nearest to the ideal rendering, the text laid
// over the picture as it is shown; only the pixels the text covers change.
#pragma once

#include "SubtitleTrack.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace orvane::subtitles {

// 256 entries of red, green, blue as a movie stores them: 6-bit values, shown
// as 4 times the value.
using Palette6 = std::array<std::uint8_t, 768>;
using EntryUse = std::array<bool, 256>;

// Marks in `used` every entry a pixel of `pixels` uses.
void MarkUsedEntries(std::span<const std::uint8_t> pixels, EntryUse& used);

struct PlannedEntry {
    std::uint8_t index = 0;
    std::array<std::uint8_t, 3> rgb6{}; // 6-bit red, green, blue
};

// The colours the entries no pixel uses take: the text's colours heaviest
// first, then up to `steps` blends between the two heaviest. Empty when no
// entry is free.
std::vector<PlannedEntry> PlanTextColours(const EntryUse& used,
                                          const std::vector<TextColour>& colours, int steps = 3);

void ApplyPlan(const std::vector<PlannedEntry>& plan, Palette6& palette);

// How far the burnt text is from its ideal rendering, over the text's pixels.
struct BurnError {
    double sumSquared = 0; // over the three 8-bit components
    std::uint64_t pixels = 0;
    double maxComponent = 0;
    double Rms() const;
    void Add(const BurnError& other);
};

// The nearest entry of a palette to a colour, remembered per 6-bit colour
// while the palette stays the same.
class NearestEntry {
  public:
    std::uint8_t Find(const Palette6& palette, std::uint8_t r, std::uint8_t g, std::uint8_t b);

  private:
    Palette6 palette_{};
    bool valid_ = false;
    std::vector<std::uint16_t> cache_; // 1 + entry, 0 when not looked up yet
};

// Lays `layer` (rendered at the picture's size) over the picture: each pixel
// the text covers takes the entry of `palette` nearest to the text over the
// pixel's shown colour. Returns the error against that ideal.
BurnError BurnLayer(const TextLayer& layer, int width, int height, std::span<std::uint8_t> pixels,
                    const Palette6& palette, NearestEntry& nearest);

// Burns one picture on its own: plans from the entries this picture leaves
// free, applies the plan to `palette`, burns. Returns the entries it set.
std::vector<PlannedEntry> BurnPicture(const TextLayer& layer, int width, int height,
                                      std::span<std::uint8_t> pixels, Palette6& palette,
                                      NearestEntry& nearest, BurnError* error = nullptr);

} // namespace orvane::subtitles
