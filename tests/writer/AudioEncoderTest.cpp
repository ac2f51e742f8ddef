// Sound coded by the slice encoders comes out of the player's decoder as it
// went in: exactly for 8-bit sound, within the delta steps' grain for 16-bit.
#include "AudioEncoder.h"
#include "DecodedMovie.h"
#include "MovieBuilder.h"
#include "audio/SampleDecoder.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <span>
#include <string>

namespace orvane::testing {
namespace {

// A chord with some noise on top: changes of up to about 1600 from one sample
// to the next, where the delta steps lie 64 apart at most.
std::vector<std::int16_t> Tone(std::size_t n, double phase) {
    std::mt19937 rng(11);
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / 22050.0;
        const double v = 6000 * std::sin(2 * 3.14159265 * 440 * t + phase) +
                         2500 * std::sin(2 * 3.14159265 * 1000 * t) +
                         static_cast<int>(rng() % 100) - 50;
        s[i] = static_cast<std::int16_t>(std::lround(v));
    }
    return s;
}

int MaxError(std::span<const std::int16_t> a, std::span<const std::int16_t> b) {
    int worst = 0;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
        worst = std::max(worst, std::abs(a[i] - b[i]));
    return worst;
}

TEST(AudioEncoder, ApplyCodeWrapsAndBestCodeHitsReachableTargets) {
    EXPECT_EQ(ApplyCode(16384, 0x7F), -32768);
    EXPECT_EQ(ApplyCode(-32768, 0xFF), 16384);
    const struct {
        std::int16_t predictor, target;
        std::uint8_t code;
    } cases[] = {
        {100, 100, 0x00},
        {100, 108, 0x01},
        {0, -512, 0xA1},
        {0, 16384, 0x7F},
        {0, 20000, 0x7F},      // beyond the largest step: as close as one step
                               // gets
        {32000, -32000, 0x69}, // 32000 + 1536 wraps round to -32000
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BestCode(c.predictor, c.target), c.code) << c.predictor << " -> " << c.target;
    }
}

TEST(AudioEncoder, Mono16SliceDecodesCloseToTheInput) {
    const std::vector<std::int16_t> input = Tone(1000, 0.0);
    const Bytes slice = EncodeMono16Slice(input);
    ASSERT_EQ(slice.size(), input.size() + 1);
    // Decode in place, as the slice loader does: code bytes at the end of the output.
    Bytes buffer(2 * input.size());
    std::copy(slice.begin(), slice.end(), buffer.end() - static_cast<std::ptrdiff_t>(slice.size()));
    std::int16_t predictor = static_cast<std::int16_t>(slice[0] | slice[1] << 8);
    buffer[0] = slice[0];
    buffer[1] = slice[1];
    const auto count = static_cast<std::int32_t>(input.size() - 1);
    DecodeSamples(buffer.data() + 2, count, 1, predictor, predictor);
    EXPECT_LE(MaxError(Samples16(buffer), input), 32);
}

struct LayoutCase {
    std::string name;
    SoundLayout layout;
    Stereo16Marking marking;
    std::uint16_t sliceSize;
    std::uint32_t silentMask; // slices of the initial part that are silent
};

// The whole sound goes into one initial audio part that fills the ring, so
// the ring at the end holds the sound in order.
TEST(AudioEncoder, SixteenBitLayoutsDecodeCloseToTheInputThroughAMovie) {
    const LayoutCase cases[] = {
        {"mono 16", SoundLayout::Mono16, {}, 100, 0},
        {"stereo 16, negative size", SoundLayout::Stereo16, Stereo16Marking::NegativeSliceSize, 50,
         0},
        {"stereo 16, 0x8000 bit", SoundLayout::Stereo16, Stereo16Marking::InterleavedBit, 50, 0},
        {"stereo 16, both", SoundLayout::Stereo16, Stereo16Marking::Both, 50, 0},
        {"interleaved, even size", SoundLayout::Interleaved16, {}, 100, 0},
        {"interleaved, odd size", SoundLayout::Interleaved16, {}, 101, 0},
        {"interleaved, even size, silences", SoundLayout::Interleaved16, {}, 100, 0b0100100},
        // Slot 2 (even) silent: slot 3 takes its 0 as the held-back code.
        // Slot 5 (odd) silent: slot 4's held-back code is never decoded.
        {"interleaved, odd size, silences", SoundLayout::Interleaved16, {}, 101, 0b0100100},
    };
    constexpr std::uint16_t kSlices = 8;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool stereo = c.layout == SoundLayout::Stereo16;
        const std::size_t perSlice = c.sliceSize * (stereo ? 2u : 1u);
        // Left and right differ, so a channel mix-up shows.
        std::vector<std::int16_t> input = Tone(perSlice * kSlices, 0.0);
        if (c.layout != SoundLayout::Mono16) {
            const std::vector<std::int16_t> left = Tone(input.size() / 2, 0.0);
            const std::vector<std::int16_t> right = Tone(input.size() / 2, 2.0);
            for (std::size_t i = 0; i < input.size(); ++i)
                input[i] = (i % 2 ? right : left)[i / 2];
        }

        InterleavedEncoder interleaved(c.sliceSize);
        std::vector<Bytes> slices;
        for (int k = 0; k < kSlices; ++k) {
            const auto part =
                std::span(input).subspan(static_cast<std::size_t>(k) * perSlice, perSlice);
            if (c.silentMask >> k & 1) {
                interleaved.SilentSlice(k);
                continue;
            }
            switch (c.layout) {
            case SoundLayout::Mono16:
                slices.push_back(EncodeMono16Slice(part));
                break;
            case SoundLayout::Stereo16:
                slices.push_back(EncodeStereo16Slice(part));
                break;
            default:
                slices.push_back(interleaved.EncodeSlice(k, part));
                break;
            }
        }
        MovieBuilder movie;
        movie.SetSize(4, 4).SetSound({c.layout, 22050, c.sliceSize, kSlices, 0, c.marking});
        movie.AddFrame({InitialAudioPart(c.silentMask, slices)});
        const DecodedMovie decoded = DecodeWholeMovie(movie.Build());
        ASSERT_EQ(decoded.bitsPerSample, 16);
        ASSERT_EQ(decoded.channels, c.layout == SoundLayout::Mono16 ? 1 : 2);
        ASSERT_EQ(decoded.ring.size(), input.size() * 2);

        const std::vector<std::int16_t> output = Samples16(decoded.ring);
        for (int k = 0; k < kSlices; ++k) {
            std::size_t from = static_cast<std::size_t>(k) * perSlice, to = from + perSlice;
            if (c.silentMask >> k & 1)
                continue;
            // Interleaved sound has no initial samples: its predictors start
            // at 0 and stay put over a silence, so they take a frame or two to
            // catch up with the sound after either.
            if (c.layout == SoundLayout::Interleaved16 && (k == 0 || (c.silentMask >> (k - 1) & 1)))
                from += 4;
            // The last sample of an even slot whose held-back code the next slot drops.
            if (c.sliceSize % 2 == 1 && k % 2 == 0 && (c.silentMask >> (k + 1) & 1))
                --to;
            SCOPED_TRACE("slot " + std::to_string(k));
            // Looking ahead may leave a sample a little further off than the
            // closest code would, to bring the next one closer.
            EXPECT_LE(MaxError(std::span(output).subspan(from, to - from),
                               std::span(input).subspan(from, to - from)),
                      40);
        }
        if (c.layout == SoundLayout::Interleaved16 && c.sliceSize % 2 == 0) {
            EXPECT_EQ(interleaved.PredictorL(), output[output.size() - 2]);
            EXPECT_EQ(interleaved.PredictorR(), output.back());
        }
    }
}

TEST(AudioEncoder, EightBitSlicesArePlayedAsStored) {
    for (SoundLayout layout : {SoundLayout::Mono8, SoundLayout::Stereo8}) {
        const std::size_t bytes = layout == SoundLayout::Mono8 ? 30 : 60;
        Bytes a(bytes), b(bytes);
        for (std::size_t i = 0; i < bytes; ++i) {
            a[i] = ToUnsigned8(static_cast<std::int16_t>(i * 1000));
            b[i] = static_cast<std::uint8_t>(255 - i);
        }
        MovieBuilder movie;
        movie.SetSize(4, 4).SetSound({layout, 11025, 30, 2, 0, {}});
        movie.AddFrame({InitialAudioPart(0, {EncodeRaw8Slice(a), EncodeRaw8Slice(b)})});
        const DecodedMovie decoded = DecodeWholeMovie(movie.Build());
        Bytes expected = a;
        Append(expected, b);
        EXPECT_EQ(decoded.ring, expected);
    }
    EXPECT_EQ(ToUnsigned8(0), 128);
    EXPECT_EQ(ToUnsigned8(-32768), 0);
    EXPECT_EQ(ToUnsigned8(32767), 255);
}

} // namespace
} // namespace orvane::testing
