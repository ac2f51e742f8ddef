// The encoder's choices: the smallest coding of a changed rectangle, only the
// rectangle that changed, nothing for an unchanged frame, and sound codes as
// close as any code gets.
#include "AudioEncoder.h"
#include "MovieEncoder.h"
#include "VideoEncoder.h"
#include "audio/SampleDecoder.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace orvane::testing {
namespace {

// Every picture in this file is kW by kH, so a rectangle covering a whole frame is {0, 0, kW - 1,
// kH - 1}.
constexpr int kW = 160;
constexpr int kH = 40;

// Each pixel is one Mersenne twister output cut to its low 8 bits, so the same seed always gives
// the same picture; Sprinkled(Noise(3)) relies on this to differ from Noise(3) only where it
// sprinkles.
Picture Noise(unsigned seed) {
    std::mt19937 rng(seed);
    Picture p(kW, kH);
    for (auto& v : p.pixels)
        v = static_cast<std::uint8_t>(rng());
    return p;
}

Picture Flat(std::uint8_t colour) {
    return Picture(kW, kH, colour);
}

// `base` with a few scattered pixels changed.
Picture Sprinkled(Picture base) {
    // The 12 positions are x = 37i mod 160, y = 11i mod 40 (i = 5 gives (25, 15)), all distinct
    // because 37 and 160 share no factor. Step i = 0 rewrites (0, 0) itself, so every later value
    // is counted from the already raised (0, 0); the uint8_t cast wraps past 255.
    for (int i = 0; i < 12; ++i)
        base.At((i * 37) % kW, (i * 11) % kH) = static_cast<std::uint8_t>(base.At(0, 0) + 1 + i);
    return base;
}

// Repeating pairs: what sub-runs code well.
Picture Dither(std::uint8_t a, std::uint8_t b) {
    Picture p(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p.At(x, y) = (x + y) % 2 ? a : b;
    return p;
}

TEST(EncoderChoice, TheSmallestCodingWins) {
    const struct {
        std::string name;
        Picture before, now;
    } cases[] = {
        {"noise over flat", Flat(3), Noise(1)},
        {"flat over noise", Noise(2), Flat(9)},
        {"a few pixels of noise", Noise(3), Sprinkled(Noise(3))},
        {"dither over noise", Noise(4), Dither(5, 200)},
        {"dither over dither", Dither(7, 8), Sprinkled(Dither(7, 8))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case has a `now` that differs from `before`, so a changed rectangle must exist.
        const auto rect = ChangedRect(c.before, c.now);
        ASSERT_TRUE(rect);
        const VideoChoice choice = EncodeSmallest(c.now, *rect, c.before);
        // The chosen bytes must be exactly what its reported method and packing rebuild, so
        // comparing sizes below compares real codings.
        EXPECT_EQ(choice.data,
                  MakeVideoData(choice.method,
                                EncodeMethodData(choice.method, c.now, *rect, &c.before),
                                choice.packing));
        // All nine codings (three methods, each unpacked, Plain or Extended) must be no smaller
        // than the chosen one; a tie passes.
        for (VideoMethod method :
             {VideoMethod::LineRuns, VideoMethod::Raw, VideoMethod::LineRunsWithSubRuns})
            for (std::optional<LZMode> packing :
                 {std::optional<LZMode>{}, std::optional{LZMode::Plain},
                  std::optional{LZMode::Extended}}) {
                const Bytes other = MakeVideoData(
                    method, EncodeMethodData(method, c.now, *rect, &c.before), packing);
                EXPECT_LE(choice.data.size(), other.size())
                    << "method " << int(method) << (packing ? " packed" : "");
            }
    }
}

// Entry i gets i / 4 in all three components, so components run 0..63 (i = 255 gives 63).
Palette Grey() {
    Palette p{};
    for (std::size_t i = 0; i < 256; ++i)
        p[3 * i] = p[3 * i + 1] = p[3 * i + 2] = static_cast<std::uint8_t>(i / 4);
    return p;
}

// One Grey palette for every picture: the palette never changes, so file sizes below differ only
// by the pictures.
MovieInput Frames(const std::vector<Picture>& pictures) {
    MovieInput in;
    in.width = kW;
    in.height = kH;
    in.pictures = pictures;
    in.palettes.assign(pictures.size(), Grey());
    return in;
}

// The rectangle of the first part of `frame` in a file without sound.
std::array<int, 4> PartRect(const Bytes& file, std::size_t frames, std::size_t frame) {
    // Header, then one frame entry per frame, then the part entries; with one part a frame, frames
    // = 2 and frame = 1 give header + 2 frame entries + 1 part entry.
    const std::size_t entry = vmd::kFileHeaderBytes + frames * vmd::kFrameEntrySize +
                              frame * vmd::kPartEntrySize; // one part a frame
    // Little-endian 16-bit field of this part entry.
    auto u16 = [&](std::size_t at) { return file[entry + at] | file[entry + at + 1] << 8; };
    // A wrong offset guess shows up here as a part that is not video.
    EXPECT_EQ(file[entry + vmd::kPartType], vmd::kPartVideo);
    return {u16(vmd::kPartLeft), u16(vmd::kPartTop), u16(vmd::kPartRight), u16(vmd::kPartBottom)};
}

TEST(EncoderChoice, FramesStoreOnlyWhatChanged) {
    const Picture a = Noise(5);
    Picture b = a;
    // Flipping the low bit changes exactly two pixels; their corners make the expected rectangle,
    // right and bottom inclusive.
    b.At(17, 3) ^= 1;
    b.At(90, 30) ^= 1;

    const Bytes one = EncodeMovie(Frames({a})).file;
    const Bytes still = EncodeMovie(Frames({a, a, a})).file;
    // Two more frames cost their frame entries and their (empty) part entries.
    EXPECT_EQ(still.size(), one.size() + 2 * (vmd::kFrameEntrySize + vmd::kPartEntrySize));

    const Bytes changed = EncodeMovie(Frames({a, b})).file;
    // Frame 0 of noise stores the whole picture, inclusive edges.
    EXPECT_EQ(PartRect(changed, 2, 0), (std::array<int, 4>{0, 0, kW - 1, kH - 1}));
    EXPECT_EQ(PartRect(changed, 2, 1), (std::array<int, 4>{17, 3, 90, 30}));

    // The decoder's picture starts as all index 0: a frame 0 that is mostly 0
    // stores only the rectangle around the rest.
    Picture mostlyZero(kW, kH);
    mostlyZero.At(40, 10) = 1;
    mostlyZero.At(41, 12) = 2;
    // The rectangle spans the nonzero pixels' extremes: x 40..41, y 10..12.
    EXPECT_EQ(PartRect(EncodeMovie(Frames({mostlyZero})).file, 1, 0),
              (std::array<int, 4>{40, 10, 41, 12}));
}

TEST(EncoderChoice, SoundCodesAreTheClosestAnyCodeGives) {
    // Tries codes 1..255 against a starting best of 0: a smaller error wins, and on equal error
    // the smaller |DeltaTable| entry wins; on a full tie the earlier code stays, so BestCode must
    // break ties the same way.
    auto exhaustive = [](std::int16_t predictor, std::int16_t target) {
        int best = 0;
        for (int code = 1; code < 256; ++code) {
            const int e = std::abs(ApplyCode(predictor, static_cast<std::uint8_t>(code)) - target);
            const int eb = std::abs(ApplyCode(predictor, static_cast<std::uint8_t>(best)) - target);
            const int s = std::abs(DeltaTable[static_cast<std::size_t>(code)]);
            const int sb = std::abs(DeltaTable[static_cast<std::size_t>(best)]);
            if (e < eb || (e == eb && s < sb))
                best = code;
        }
        return static_cast<std::uint8_t>(best);
    };
    // A fixed seed keeps the random pairs the same each run.
    std::mt19937 rng(8);
    std::vector<std::pair<std::int16_t, std::int16_t>> pairs;
    // Near the wrap, at the table's ends, and anywhere.
    for (int p : {-32768, -32000, -16384, -1, 0, 1, 16384, 32000, 32767})
        for (int t : {-32768, -30000, -17000, -500, 0, 7, 500, 16390, 30000, 32767})
            pairs.emplace_back(static_cast<std::int16_t>(p), static_cast<std::int16_t>(t));
    for (int i = 0; i < 20000; ++i)
        pairs.emplace_back(static_cast<std::int16_t>(rng()), static_cast<std::int16_t>(rng()));
    // Targets within ±1000 of the predictor; the int16_t cast wraps when p is near either end.
    for (int i = 0; i < 20000; ++i) {
        const auto p = static_cast<std::int16_t>(rng());
        pairs.emplace_back(p, static_cast<std::int16_t>(p + static_cast<int>(rng() % 2001) - 1000));
    }
    for (const auto& pair : pairs) {
        const std::int16_t p = pair.first, t = pair.second;
        ASSERT_EQ(BestCode(p, t), exhaustive(p, t)) << p << " -> " << t;
        // Looking ahead never leaves the pair further off than the closest code.
        const std::int16_t next = static_cast<std::int16_t>(t / 2);
        auto pairError = [&](std::uint8_t code) {
            const std::int16_t now = ApplyCode(p, code);
            // Squared error of this sample plus that of the next sample when it is coded with
            // BestCode from wherever this code lands.
            const double e0 = now - t, e1 = ApplyCode(now, BestCode(now, next)) - next;
            return e0 * e0 + e1 * e1;
        };
        // The look-ahead choice must do at least as well over the pair as the greedy BestCode
        // choice.
        ASSERT_LE(pairError(BestCodeLookingAhead(p, t, next)), pairError(BestCode(p, t)));
    }
}

} // namespace
} // namespace orvane::testing
