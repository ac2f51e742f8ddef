#include "VariedMovies.h"

#include "AudioEncoder.h"
#include "MovieBuilder.h"
#include "TestPalettes.h"

#include "container/SoundShape.h"
#include "container/VmdLayout.h"

#include <cmath>
#include <optional>

namespace orvane::testing {

// A picture with a gradient, a box and a little noise; `t` moves the box.
Picture Scene(int w, int h, int t) {
    // The generator is seeded from `t`, so the same `t` always gives the same picture.
    Picture p(w, h);
    unsigned seed = 12345u + static_cast<unsigned>(t);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // About one pixel in sixteen (top four bits zero) gets noise of 0..7 added to the
            // gradient (x + y) / 2.
            seed = seed * 1103515245u + 12345u;
            const int noise = (seed >> 28) == 0 ? static_cast<int>(seed >> 16 & 7) : 0;
            p.At(x, y) = static_cast<std::uint8_t>((x + y) / 2 + noise);
        }
    }
    // The box spans rows h/4..h/2-1 and w/3 columns from `t`, clipped at the right edge; for 24x12
    // and t = 3 that is rows 3..5, columns 3..10. The gradient plus noise stays far below 255, so
    // only the box holds 255.
    for (int y = h / 4; y < h / 2; ++y) {
        for (int x = t; x < t + w / 3 && x < w; ++x)
            p.At(x, y) = 0xFF; // 255 forces sub-runs
    }
    return p;
}

namespace {

// A sine of amplitude 9000; `phase` shifts the start, and Slice passes the slot as phase, so each
// slot's tone differs.
std::vector<std::int16_t> Tone(std::size_t n, int phase) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<std::int16_t>(
            9000.0 * std::sin(0.3 * static_cast<double>(i + static_cast<std::size_t>(phase))));
    }
    return s;
}

// One slice payload of `layout` for ring slot `slot`.
Bytes Slice(SoundLayout layout, std::size_t sliceSize, int slot, InterleavedEncoder& interleaved) {
    switch (layout) {
    case SoundLayout::Mono8:
    case SoundLayout::Stereo8: {
        const std::size_t n = layout == SoundLayout::Stereo8 ? 2 * sliceSize : sliceSize;
        Bytes raw;
        for (std::int16_t v : Tone(n, slot))
            raw.push_back(ToUnsigned8(v));
        return EncodeRaw8Slice(raw);
    }
    case SoundLayout::Mono16:
        return EncodeMono16Slice(Tone(sliceSize, slot));
    case SoundLayout::Stereo16:
        return EncodeStereo16Slice(Tone(2 * sliceSize, slot));
    case SoundLayout::Interleaved16:
        return interleaved.EncodeSlice(slot, Tone(sliceSize, slot));
    case SoundLayout::None:
        break;
    }
    return {};
}

// One movie's recipe; `mask` marks the initial slots that stay silent.
struct MovieSeed {
    std::string name;
    SoundFormat sound;
    VideoMethod method = VideoMethod::LineRunsWithSubRuns;
    std::optional<LZMode> packing;
    bool tablesAtEnd = false;
    bool otherParts = false;
    std::uint32_t mask = 0;
};

Bytes MakeMovie(const MovieSeed& m) {
    constexpr int kW = 24;
    constexpr int kH = 12;
    constexpr int kFrames = 4;
    MovieBuilder b;
    b.SetSize(kW, kH).SetPalette(RampPalette(0)).SetSound(m.sound);
    if (m.tablesAtEnd)
        b.SetFrameTablePlacement(FrameTablePlacement::AtEnd);

    InterleavedEncoder interleaved(m.sound.sliceSize);
    const bool sound = m.sound.layout != SoundLayout::None;
    // `spare` slots are left out of the initial part; the rest are coded there with `mask`
    // applied.
    const int spare = static_cast<int>(orvane::SpareSlots(m.sound.extraFlags));

    Picture before(kW, kH);
    for (int f = 0; f < kFrames; ++f) {
        std::vector<Part> parts;
        if (sound && f == 0) {
            std::vector<Bytes> slices;
            if (m.sound.extraFlags & orvane::vmd::kSoundLeadingSlice) {
                slices.push_back(Slice(m.sound.layout, m.sound.sliceSize, 0, interleaved));
            }
            const int masked = m.sound.sliceCount - spare;
            for (int j = 0; j < masked; ++j) {
                // Silent masked slots give no payload; only the interleaved encoder is told about
                // them.
                if (m.mask >> j & 1u) {
                    if (m.sound.layout == SoundLayout::Interleaved16)
                        interleaved.SilentSlice(j);
                } else {
                    slices.push_back(Slice(m.sound.layout, m.sound.sliceSize, j, interleaved));
                }
            }
            parts.push_back(InitialAudioPart(m.mask, slices));
        } else if (sound) {
            // Continues the ring after the initial slots; with no spare slots and 3 slots, frames
            // 1, 2 and 3 go to slots 0, 1 and 2.
            const int slot = (m.sound.sliceCount - spare - 1 + f) % m.sound.sliceCount;
            // Frame 2 is always a silent slice.
            if (f == 2) {
                if (m.sound.layout == SoundLayout::Interleaved16)
                    interleaved.SilentSlice(slot);
                parts.push_back(SilentSlicePart());
            } else {
                parts.push_back(
                    AudioSlicePart(Slice(m.sound.layout, m.sound.sliceSize, slot, interleaved)));
            }
        }
        // The box moves 3 pixels each frame.
        const Picture now = Scene(kW, kH, f * 3);
        const Palette pal = RampPalette(f);
        if (f == 0) {
            parts.push_back(VideoPart(Rect::Whole(now), EncodeVideo(m.method, now, Rect::Whole(now),
                                                                    nullptr, m.packing)));
        } else if (auto rect = ChangedRect(before, now)) {
            parts.push_back(VideoPart(*rect, EncodeVideo(m.method, now, *rect, &before, m.packing),
                                      f == 1 ? &pal : nullptr));
        }
        if (m.otherParts) {
            parts.push_back(OtherPart(3, Bytes{1, 2, 3, 4}));
            parts.push_back(StayInPlacePart(7));
            // Empty video data with a palette makes a palette-only part on frame 3.
            if (f == 3)
                parts.push_back(VideoPart(Rect::Whole(now), {}, &pal)); // palette only
        }
        b.AddFrame(std::move(parts));
        // The whole picture is copied, since ChangedRect compares the full pictures.
        before = now;
    }
    return b.Build();
}

} // namespace

std::vector<NamedMovie> VariedMovies() {
    // Every sounding movie uses a rate of 22222; the stereo marking defaults to a negative slice
    // size.
    const auto fmt = [](SoundLayout l, std::uint16_t size, std::uint16_t count,
                        std::uint16_t extra = 0,
                        Stereo16Marking marking = Stereo16Marking::NegativeSliceSize) {
        SoundFormat s;
        s.layout = l;
        s.sampleRate = 22222;
        s.sliceSize = size;
        s.sliceCount = count;
        s.extraFlags = extra;
        s.stereo16 = marking;
        return s;
    };
    using orvane::vmd::kSoundLeadingSlice;
    using orvane::vmd::kSoundOneFewer;
    // Fields in MovieSeed order: name, sound, method, packing, tables at end, other parts, mask;
    // e.g. 0b100 silences initial slot 2.
    const std::vector<MovieSeed> seeds = {
        {"silent_method1", {}, VideoMethod::LineRuns, std::nullopt, false, true, 0},
        {"silent_method2_tables_at_end", {}, VideoMethod::Raw, std::nullopt, true, false, 0},
        {"mono8_method3_plainlz", fmt(SoundLayout::Mono8, 20, 3), VideoMethod::LineRunsWithSubRuns,
         LZMode::Plain, false, false, 0b1},
        {"mono16_method3_extendedlz", fmt(SoundLayout::Mono16, 16, 4, kSoundLeadingSlice),
         VideoMethod::LineRunsWithSubRuns, LZMode::Extended, false, true, 0b10},
        {"stereo8_method2_plainlz", fmt(SoundLayout::Stereo8, 10, 3, kSoundOneFewer),
         VideoMethod::Raw, LZMode::Plain, false, false, 0},
        {"stereo16_negative_size", fmt(SoundLayout::Stereo16, 12, 3), VideoMethod::LineRuns,
         LZMode::Extended, false, false, 0},
        {"stereo16_interleaved_bit",
         fmt(SoundLayout::Stereo16, 12, 3, 0, Stereo16Marking::InterleavedBit), VideoMethod::Raw,
         std::nullopt, true, false, 0b1},
        {"interleaved16_odd_slices",
         fmt(SoundLayout::Interleaved16, 15, 5, kSoundLeadingSlice | kSoundOneFewer),
         VideoMethod::LineRunsWithSubRuns, std::nullopt, false, true, 0b100},
        {"interleaved16_even_slices", fmt(SoundLayout::Interleaved16, 16, 4), VideoMethod::LineRuns,
         LZMode::Plain, false, false, 0},
    };
    std::vector<NamedMovie> movies;
    for (const MovieSeed& m : seeds)
        movies.push_back({m.name, MakeMovie(m)});
    return movies;
}

} // namespace orvane::testing
