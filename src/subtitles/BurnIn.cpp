/*
 * Gives the unused entries of an 8-bit picture's 6-bit palette the text's colours, then redraws
 * each pixel a rendered text layer covers with the entry nearest its ideal colour. BurnPicture
 * runs the steps in the order they need: MarkUsedEntries finds the entries in use, PlanTextColours
 * gives the free ones the text's colours and blends, and ApplyPlan writes them into the palette.
 * BurnLayer then composites the text over each covered pixel's shown colour and looks up the
 * nearest entry through NearestEntry. The plan must be applied before burning, because the search
 * and its cache read the palette as it is at that moment. BurnError totals how far each burnt
 * pixel lands from its ideal colour.
 */
#include "BurnIn.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace orvane::subtitles {
namespace {

// Rounds an 8-bit component to the nearest 6-bit step, capped at 63: 128 gives (128 + 2) / 4 = 32,
// and 255 gives 64, held to 63.
std::uint8_t To6(std::uint32_t v8) {
    return static_cast<std::uint8_t>(std::min<std::uint32_t>(63, (v8 + 2) / 4));
}

std::array<std::uint8_t, 3> Rgb6(const TextColour& c) {
    return {To6(c.r), To6(c.g), To6(c.b)};
}

} // namespace

// Only sets flags and never clears them, so calling it for several pictures with one EntryUse
// leaves the union of their entries.
void MarkUsedEntries(std::span<const std::uint8_t> pixels, EntryUse& used) {
    for (std::uint8_t p : pixels) {
        used[p] = true;
    }
}

std::vector<PlannedEntry> PlanTextColours(const EntryUse& used,
                                          const std::vector<TextColour>& colours, int steps) {
    // The 6-bit colours in the order they should get free entries, each only once; a blend that
    // rounds to a colour already wanted takes no second entry.
    std::vector<std::array<std::uint8_t, 3>> wanted;
    auto want = [&](std::array<std::uint8_t, 3> c) {
        if (std::find(wanted.begin(), wanted.end(), c) == wanted.end()) {
            wanted.push_back(c);
        }
    };
    for (const auto& c : colours) {
        want(Rgb6(c));
    }
    if (colours.size() >= 2) {
        // Anti-aliasing between the fill and the outline: the middle first.
        const auto a = Rgb6(colours[0]), b = Rgb6(colours[1]);
        // Steps 1 to steps, stably sorted by distance from the middle: with 3 steps, |2k - 4| is
        // 2, 0, 2, giving the order 2, 1, 3, so when free entries run short the blends nearest the
        // two ends are the ones dropped.
        std::vector<int> order;
        for (int k = 1; k <= steps; ++k) {
            order.push_back(k);
        }
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            return std::abs(2 * x - (steps + 1)) < std::abs(2 * y - (steps + 1));
        });
        for (int k : order) {
            std::array<std::uint8_t, 3> mix{};
            for (int i = 0; i < 3; ++i) {
                // A rounded blend weighted k / (steps + 1) toward the second colour: with a = 63,
                // b = 0 and k = 2 of 3 steps, (63 * 2 + 0 + 2) / 4 = 32.
                mix[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(
                    (a[static_cast<std::size_t>(i)] * (steps + 1 - k) +
                     b[static_cast<std::size_t>(i)] * k + (steps + 1) / 2) /
                    (steps + 1));
            }
            want(mix);
        }
    }
    std::vector<PlannedEntry> plan;
    std::size_t next = 0;
    // Free entries go out in increasing index order until every wanted colour has one or none is
    // left, so the plan may hold fewer colours than wanted.
    for (int i = 0; i < 256 && next < wanted.size(); ++i) {
        if (!used[static_cast<std::size_t>(i)]) {
            plan.push_back({static_cast<std::uint8_t>(i), wanted[next++]});
        }
    }
    return plan;
}

void ApplyPlan(const std::vector<PlannedEntry>& plan, Palette6& palette) {
    for (const auto& e : plan) {
        std::copy(e.rgb6.begin(), e.rgb6.end(), palette.begin() + 3 * e.index);
    }
}

double BurnError::Rms() const {
    // Averages over three components per pixel; one pixel off by 4 in red only gives sqrt(16 / 3),
    // about 2.3. No pixels gives 0 instead of a division by zero.
    return pixels == 0 ? 0.0 : std::sqrt(sumSquared / (3.0 * static_cast<double>(pixels)));
}

void BurnError::Add(const BurnError& other) {
    sumSquared += other.sumSquared;
    pixels += other.pixels;
    maxComponent = std::max(maxComponent, other.maxComponent);
}

std::uint8_t NearestEntry::Find(const Palette6& palette, std::uint8_t r, std::uint8_t g,
                                std::uint8_t b) {
    // Answers hold only for the palette they were found in; any palette change, such as
    // ApplyPlan's, clears all 2^18 slots.
    if (!valid_ || palette != palette_) {
        palette_ = palette;
        cache_.assign(std::size_t{1} << 18, 0);
        valid_ = true;
    }
    // Colours that round to the same 6-bit triple share one slot and so one answer.
    const std::size_t key = (std::size_t{To6(r)} << 12) | (std::size_t{To6(g)} << 6) | To6(b);
    if (cache_[key] != 0) {
        return static_cast<std::uint8_t>(cache_[key] - 1);
    }
    int best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    // Compares on the shown 8-bit scale; the strict < keeps the lowest index among equally near
    // entries.
    for (int i = 0; i < 256; ++i) {
        const auto* e = palette.data() + 3 * i;
        const int dr = (e[0] & 63) * 4 - r, dg = (e[1] & 63) * 4 - g, db = (e[2] & 63) * 4 - b;
        const int d = dr * dr + dg * dg + db * db;
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    cache_[key] = static_cast<std::uint16_t>(best + 1);
    return static_cast<std::uint8_t>(best);
}

BurnError BurnLayer(const TextLayer& layer, int width, int height, std::span<std::uint8_t> pixels,
                    const Palette6& palette, NearestEntry& nearest) {
    BurnError error;
    if (layer.Empty()) {
        return error;
    }
    // Clips the layer's rectangle to the picture; src starts at the layer pixel that matches x0.
    const int x0 = std::max(0, layer.x), x1 = std::min(width, layer.x + layer.width);
    const int y0 = std::max(0, layer.y), y1 = std::min(height, layer.y + layer.height);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* src = layer.rgba.data() + (static_cast<std::size_t>(y - layer.y) *
                                                           static_cast<std::size_t>(layer.width) +
                                                       static_cast<std::size_t>(x0 - layer.x)) *
                                                          4;
        std::uint8_t* row =
            pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
        for (int x = x0; x < x1; ++x, src += 4) {
            const std::uint32_t a = src[3];
            if (a == 0) {
                continue;
            }
            const auto* under = palette.data() + 3 * row[x];
            std::uint32_t ideal[3];
            for (int i = 0; i < 3; ++i) {
                // The layer's colour is already multiplied by its alpha, so adding the remaining
                // share of the shown colour lays the text over it: text 200 at alpha 200 over
                // entry value 10 (shown 40) gives 200 + (40 * 55 + 127) / 255 = 209.
                ideal[i] = src[i] + ((under[i] & 63u) * 4 * (255 - a) + 127) / 255;
                ideal[i] = std::min<std::uint32_t>(ideal[i], 255);
            }
            const std::uint8_t entry = nearest.Find(palette, static_cast<std::uint8_t>(ideal[0]),
                                                    static_cast<std::uint8_t>(ideal[1]),
                                                    static_cast<std::uint8_t>(ideal[2]));
            row[x] = entry;
            const auto* got = palette.data() + 3 * entry;
            for (int i = 0; i < 3; ++i) {
                const double d =
                    static_cast<double>((got[i] & 63) * 4) - static_cast<double>(ideal[i]);
                error.sumSquared += d * d;
                error.maxComponent = std::max(error.maxComponent, std::abs(d));
            }
            ++error.pixels;
        }
    }
    return error;
}

std::vector<PlannedEntry> BurnPicture(const TextLayer& layer, int width, int height,
                                      std::span<std::uint8_t> pixels, Palette6& palette,
                                      NearestEntry& nearest, BurnError* error) {
    if (layer.Empty()) {
        return {};
    }
    // The free entries come from this one picture alone, so the chosen colours can differ between
    // pictures.
    EntryUse used{};
    MarkUsedEntries(pixels, used);
    auto plan = PlanTextColours(used, layer.colours);
    ApplyPlan(plan, palette);
    const BurnError e = BurnLayer(layer, width, height, pixels, palette, nearest);
    if (error) {
        error->Add(e);
    }
    return plan;
}

} // namespace orvane::subtitles
