#include "ExactPalette.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <unordered_map>

namespace orvane::encoder {
namespace {

constexpr std::size_t kColours = std::size_t{1} << 18; // 6 bits each of red, green, blue
constexpr int kNone = -1;

using Keys = std::vector<std::uint32_t>;

// SixBit as a table, for the loops over every pixel of every frame.
constexpr std::array<std::uint8_t, 256> kSixBit = [] {
    std::array<std::uint8_t, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c)
        t[c] = static_cast<std::uint8_t>(std::min<std::size_t>(63, (c + 2) >> 2));
    return t;
}();

std::uint32_t KeyOf(const std::uint8_t* c) {
    return std::uint32_t{kSixBit[c[0]]} << 12 | std::uint32_t{kSixBit[c[1]]} << 6 | kSixBit[c[2]];
}

Keys KeysOf(const HeldPicture& picture) {
    Keys keys(picture.Pixels());
    if (picture.Indexed()) {
        std::array<std::uint32_t, 256> colourKeys{};
        for (std::size_t i = 0; i < picture.Colours().size(); ++i)
            colourKeys[i] = KeyOf(picture.Colours()[i].data());
        const Bytes& indices = picture.Indices();
        for (std::size_t p = 0; p < keys.size(); ++p)
            keys[p] = colourKeys[indices[p]];
        return keys;
    }
    Bytes scratch;
    const std::uint8_t* c = picture.RgbIn(scratch).data();
    for (std::size_t p = 0; p < keys.size(); ++p, c += 3)
        keys[p] = KeyOf(c);
    return keys;
}

// Frames from `first` on that each redraw much of the picture (a fade, a
// colour cycle) but together show at most 256 combinations of colours: one
// picture of those combinations serves them all, each frame only changing the
// palette. `indices` is that picture.
struct Run {
    Bytes indices;
    std::size_t frames = 0;
};

// The palettes being made, and what the decoder shows after the last frame.
class Planner {
  public:
    Planner() : indexOf_(kColours, kNone), stamp_(kColours, 0) {}

    // The distinct colours of `keys`, or nothing when there are more than 256.
    std::optional<std::vector<std::uint32_t>> Distinct(const Keys& keys) {
        ++round_;
        std::vector<std::uint32_t> colours;
        for (std::uint32_t k : keys) {
            if (stamp_[k] == round_)
                continue;
            stamp_[k] = round_;
            colours.push_back(k);
            if (colours.size() > 256)
                return std::nullopt;
        }
        return colours;
    }

    bool AllKnown(const std::vector<std::uint32_t>& colours) const {
        return std::all_of(colours.begin(), colours.end(),
                           [&](std::uint32_t c) { return indexOf_[c] != kNone; });
    }

    // Every index of the previous picture shows one colour now: recolour it.
    bool TryRecolour(const Keys& keys, const Picture& before) {
        std::array<std::int64_t, 256> wanted;
        wanted.fill(kNone);
        for (std::size_t p = 0; p < keys.size(); ++p) {
            auto& w = wanted[before.pixels[p]];
            if (w == kNone)
                w = keys[p];
            else if (w != keys[p])
                return false;
        }
        for (std::size_t e = 0; e < 256; ++e)
            if (wanted[e] != kNone)
                SetEntry(e, static_cast<std::uint32_t>(wanted[e]));
        return true;
    }

    // A new palette for a frame with the colours `colours` (the previous
    // picture `before`, where the pixels of `keys` equal to `previous` keep
    // their index if there is room). Returns whether they do.
    bool Replan(const std::vector<std::uint32_t>& colours, const Keys& keys, const Keys* previous,
                const Picture* before) {
        std::array<bool, 256> known{};
        std::size_t fresh = 0;
        for (std::uint32_t c : colours) {
            if (indexOf_[c] != kNone)
                known[static_cast<std::size_t>(indexOf_[c])] = true;
            else
                ++fresh;
        }
        std::array<bool, 256> taken = known;
        if (previous != nullptr)
            for (std::size_t p = 0; p < keys.size(); ++p)
                if (keys[p] == (*previous)[p])
                    taken[before->pixels[p]] = true;
        // An unchanged colour may sit in several entries (after a recolouring):
        // when keeping them all leaves too little room, each colour keeps one.
        const bool keep =
            static_cast<std::size_t>(std::count(taken.begin(), taken.end(), false)) >= fresh;
        if (!keep)
            taken = known;
        for (std::uint32_t c : colours)
            if (indexOf_[c] == kNone)
                SetEntry(FreeEntry(taken), c);
        taken_ = taken;
        return keep;
    }

    // The first picture of a recolouring run: entry i shows the colour of
    // the pixels with index i.
    void Adopt(const Run& run, const Keys& keys) {
        std::array<bool, 256> done{};
        for (std::size_t p = 0; p < keys.size(); ++p) {
            const std::uint8_t e = run.indices[p];
            if (!done[e]) {
                done[e] = true;
                SetEntry(e, keys[p]);
            }
        }
    }

    // After Replan: the colours of a later frame go into entries still free,
    // if they all fit.
    bool Reserve(const std::vector<std::uint32_t>& colours) {
        // A new colour takes a free entry; a colour that a free entry already
        // holds takes that one.
        std::size_t needed = 0;
        for (std::uint32_t c : colours)
            needed += indexOf_[c] == kNone || !taken_[static_cast<std::size_t>(indexOf_[c])];
        const auto free = static_cast<std::size_t>(std::count(taken_.begin(), taken_.end(), false));
        if (needed > free)
            return false;
        for (std::uint32_t c : colours)
            if (indexOf_[c] != kNone)
                taken_[static_cast<std::size_t>(indexOf_[c])] = true;
        for (std::uint32_t c : colours)
            if (indexOf_[c] == kNone)
                SetEntry(FreeEntry(taken_), c);
        return true;
    }

    // The picture for `keys`: unchanged pixels keep their index.
    Picture Map(const Keys& keys, const Keys* previous, const Picture* before, int width,
                int height) const {
        Picture out(width, height);
        for (std::size_t p = 0; p < keys.size(); ++p)
            out.pixels[p] = previous != nullptr && keys[p] == (*previous)[p]
                                ? before->pixels[p]
                                : static_cast<std::uint8_t>(indexOf_[keys[p]]);
        return out;
    }

    const Palette& Current() const { return palette_; }

  private:
    // A free entry, one never used first; marks it taken.
    std::size_t FreeEntry(std::array<bool, 256>& taken) {
        std::size_t pick = 256;
        for (std::size_t e = 0; e < 256 && pick == 256; ++e)
            if (!taken[e] && !assigned_[e])
                pick = e;
        for (std::size_t e = 0; e < 256 && pick == 256; ++e)
            if (!taken[e])
                pick = e;
        taken[pick] = true; // there is always one: a frame has at most 256 colours
        return pick;
    }

    void SetEntry(std::size_t e, std::uint32_t colour) {
        if (assigned_[e] && indexOf_[entry_[e]] == static_cast<int>(e))
            indexOf_[entry_[e]] = kNone;
        assigned_[e] = true;
        entry_[e] = colour;
        indexOf_[colour] = static_cast<int>(e);
        palette_[3 * e] = static_cast<std::uint8_t>(colour >> 12);
        palette_[3 * e + 1] = static_cast<std::uint8_t>(colour >> 6 & 63);
        palette_[3 * e + 2] = static_cast<std::uint8_t>(colour & 63);
    }

    std::vector<int> indexOf_;
    std::vector<std::uint32_t> stamp_;
    std::uint32_t round_ = 0;
    std::array<std::uint32_t, 256> entry_{};
    std::array<bool, 256> assigned_{};
    std::array<bool, 256> taken_{};
    Palette palette_{};
};

// How many frames ahead a new palette looks for colours to hold.
constexpr std::size_t kLookAhead = 256;

// Pixels that differ between two pictures.
std::size_t Changed(const Picture& a, const Picture& b) {
    std::size_t n = 0;
    for (std::size_t p = 0; p < a.pixels.size(); ++p)
        n += a.pixels[p] != b.pixels[p];
    return n;
}

constexpr std::size_t kShortestRun = 3;

// The recolouring run that starts at `first`, when it is long enough.
std::optional<Run> RecolourRun(const std::vector<HeldPicture>& frames, std::size_t first,
                               const Keys& keys, std::size_t pixels) {
    std::vector<std::uint16_t> ids(pixels);
    std::unordered_map<std::uint64_t, std::uint16_t> seen;
    auto combine = [&](const Keys& k, bool start) {
        seen.clear();
        for (std::size_t p = 0; p < pixels; ++p) {
            const std::uint64_t key = (start ? 0 : std::uint64_t{ids[p]} << 32) | k[p];
            const auto [it, added] = seen.emplace(
                key, static_cast<std::uint16_t>(std::min<std::size_t>(seen.size(), 256)));
            if (added && seen.size() > 256)
                return false;
            ids[p] = it->second;
        }
        return true;
    };
    combine(keys, true);
    std::vector<std::uint16_t> kept = ids;
    Keys before = keys;
    std::size_t length = 1;
    for (std::size_t g = first + 1; g < frames.size(); ++g) {
        Keys next = KeysOf(frames[g]);
        std::size_t moved = 0;
        for (std::size_t p = 0; p < pixels; ++p)
            moved += next[p] != before[p];
        if (moved <= pixels / 4 || !combine(next, false))
            break;
        kept = ids;
        before = std::move(next);
        ++length;
    }
    if (length < kShortestRun)
        return std::nullopt;
    Run run;
    run.frames = length;
    run.indices.resize(pixels);
    for (std::size_t p = 0; p < pixels; ++p)
        run.indices[p] = static_cast<std::uint8_t>(kept[p]);
    return run;
}

} // namespace

std::uint8_t SixBit(std::uint8_t component) {
    return static_cast<std::uint8_t>(std::min(63, (component + 2) >> 2));
}

std::optional<std::size_t> FirstFrameOfManyColours(const std::vector<HeldPicture>& frames) {
    Planner planner;
    for (std::size_t f = 0; f < frames.size(); ++f)
        if (!planner.Distinct(KeysOf(frames[f])))
            return f;
    return std::nullopt;
}

std::optional<PalettedFrames> MakeExactPalettes(std::vector<HeldPicture> frames, int width,
                                                int height, std::size_t* tooMany) {
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    PalettedFrames out;
    Planner planner;
    Keys previous;
    for (std::size_t f = 0; f < frames.size(); ++f) {
        Keys keys = KeysOf(frames[f]);
        const auto colours = planner.Distinct(keys);
        if (!colours) {
            if (tooMany != nullptr)
                *tooMany = f;
            return std::nullopt;
        }
        const bool first = f == 0;
        const Picture* before = first ? nullptr : &out.pictures.back();
        std::optional<Picture> picture;
        if (!first && keys == previous) {
            picture = *before;
        } else if (!first && planner.AllKnown(*colours)) {
            picture = planner.Map(keys, &previous, before, width, height);
            // A frame that redraws much of the picture may only be a recolouring.
            if (Changed(*picture, *before) > pixels / 4 && planner.TryRecolour(keys, *before))
                picture = *before;
        } else if (!first && planner.TryRecolour(keys, *before)) {
            picture = *before;
        } else if (auto run = RecolourRun(frames, f, keys, pixels)) {
            planner.Adopt(*run, keys);
            picture = Picture(width, height);
            picture->pixels = std::move(run->indices);
        } else {
            const Keys* prevKeys = first ? nullptr : &previous;
            if (!planner.Replan(*colours, keys, prevKeys, before))
                prevKeys = nullptr;
            for (std::size_t g = f + 1; g < frames.size() && g <= f + kLookAhead; ++g) {
                const auto later = planner.Distinct(KeysOf(frames[g]));
                if (!later || !planner.Reserve(*later))
                    break;
            }
            picture = planner.Map(keys, prevKeys, before, width, height);
        }
        out.psnr.push_back(ShownPsnr(frames[f].Rgb(), *picture, planner.Current()));
        out.pictures.push_back(std::move(*picture));
        out.palettes.push_back(planner.Current());
        previous = std::move(keys);
        // Only later frames are looked at from here on.
        frames[f] = {};
    }
    return out;
}

double ShownPsnr(const Bytes& rgb, const Picture& picture, const Palette& palette) {
    std::array<std::uint8_t, 768> shown{};
    for (std::size_t i = 0; i < shown.size(); ++i)
        shown[i] = static_cast<std::uint8_t>(palette[i] * 4);
    std::uint64_t noise = 0;
    const Bytes& px = picture.pixels;
    for (std::size_t p = 0; p < px.size(); ++p) {
        const std::uint8_t* c = &shown[3 * std::size_t{px[p]}];
        for (std::size_t k = 0; k < 3; ++k) {
            const int d = rgb[3 * p + k] - c[k];
            noise += static_cast<std::uint64_t>(d * d);
        }
    }
    if (noise == 0)
        return std::numeric_limits<double>::infinity();
    return 10 *
           std::log10(255.0 * 255.0 * static_cast<double>(rgb.size()) / static_cast<double>(noise));
}

} // namespace orvane::encoder
