// Movies made by the encoder come back through the player's own decoder as
// the encoder meant them: pictures exactly (and exactly the input when it has
// at most 256 colours a frame), sound exactly as the encoder's own idea of it
// and close to the input.
#include "DecodedMovie.h"
#include "ExactPalette.h"
#include "MovieEncoder.h"
#include "Quantize.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <numbers>
#include <random>
#include <string>

namespace orvane::testing {
namespace {

constexpr int kW = 64;
constexpr int kH = 48;

using RgbFrames = std::vector<Bytes>;

// A frame drawn by `colour(x, y)`, components multiples of 4 (what a palette shows).
Bytes Draw(const std::function<std::array<int, 3>(int, int)>& colour, int w = kW, int h = kH) {
    Bytes rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c : colour(x, y))
                rgb.push_back(static_cast<std::uint8_t>(4 * (c & 63)));
    return rgb;
}

// Sixteen stripes with a square of four colours moving over them.
RgbFrames Moving(int frames) {
    RgbFrames out;
    for (int f = 0; f < frames; ++f)
        out.push_back(Draw([f](int x, int y) -> std::array<int, 3> {
            if (x >= 3 * f && x < 3 * f + 10 && y >= 10 + f && y < 20 + f)
                return {63, (x + y) % 4 * 10, 5};
            return {y / 3 * 4, 20, 40 - y / 3};
        }));
    return out;
}

// Two scenes of 200 colours each, none shared, drawn differently, each with
// a block moving over it.
RgbFrames TwoScenes() {
    RgbFrames out;
    for (int f = 0; f < 6; ++f) {
        const int scene = f / 3;
        out.push_back(Draw([f, scene](int x, int y) -> std::array<int, 3> {
            const int i = scene == 0 ? (x + y * 7) % 200 : (x * 3 + y * y) % 200;
            if (x >= 5 * f && x < 5 * f + 6 && y < 6)
                return {0, 0, 10 + scene}; // two of the 200
            return {i % 64, i / 64 + 10 * scene + 1, scene * 32 + 3};
        }));
    }
    return out;
}

// A cross-fade between two 16-colour pictures: every step shows at most 256
// combinations, and every step redraws the whole picture.
RgbFrames CrossFade() {
    RgbFrames out;
    for (int step = 0; step <= 8; ++step)
        out.push_back(Draw([step](int x, int y) -> std::array<int, 3> {
            const int a = (x / 4) % 16, b = (y / 3) % 16;
            auto mix = [step](int u, int v) { return (u * (8 - step) + v * step) / 8; };
            return {mix(a * 4, b * 2), mix(63 - a * 4, b * 4), mix(a, 63 - b * 3)};
        }));
    return out;
}

// A smooth 4096-colour gradient that drifts: no palette holds it exactly.
RgbFrames ManyColours() {
    RgbFrames out;
    for (int f = 0; f < 4; ++f) {
        Bytes rgb;
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                rgb.push_back(static_cast<std::uint8_t>(x * 4 + f));
                rgb.push_back(static_cast<std::uint8_t>(y * 5));
                rgb.push_back(static_cast<std::uint8_t>((x + y) * 2 + f * 9));
            }
        out.push_back(std::move(rgb));
    }
    return out;
}

// The RGB the player shows for each decoded frame.
RgbFrames Shown(const DecodedMovie& decoded) {
    RgbFrames out;
    for (std::size_t f = 0; f < decoded.frames.size(); ++f) {
        Bytes rgb;
        for (std::uint8_t i : decoded.frames[f])
            for (std::size_t c = 0; c < 3; ++c)
                rgb.push_back(static_cast<std::uint8_t>(decoded.palettes[f][3 * i + c] * 4));
        out.push_back(std::move(rgb));
    }
    return out;
}

RgbFrames ShownBy(const PalettedFrames& p) {
    DecodedMovie asIf;
    for (std::size_t f = 0; f < p.pictures.size(); ++f) {
        asIf.frames.push_back(p.pictures[f].pixels);
        asIf.palettes.push_back(p.palettes[f]);
    }
    return Shown(asIf);
}

MovieInput PictureInput(PalettedFrames paletted, int w = kW, int h = kH) {
    MovieInput in;
    in.width = w;
    in.height = h;
    in.pictures = std::move(paletted.pictures);
    in.palettes = std::move(paletted.palettes);
    return in;
}

struct PictureCase {
    std::string name;
    RgbFrames frames;
    bool exact;                     // at most 256 colours a frame
    std::size_t framesWithoutVideo; // unchanged frames
    std::size_t paletteOnlyFrames;  // frames that only change the palette
    std::size_t paletteChanges;
};

TEST(EncodeRoundTrip, PicturesDecodeToWhatTheEncoderMeant) {
    RgbFrames still(4, Moving(1)[0]);
    const PictureCase cases[] = {
        {"few colours, moving", Moving(8), true, 0, 0, 0},
        {"still frames", still, true, 3, 0, 0},
        {"palette change between scenes", TwoScenes(), true, 0, 0, 1},
        {"cross-fade by palette", CrossFade(), true, 0, 8, 8},
        // Frame 2 would be shown 4 dB worse than the scene's first with its
        // palette (under 30 dB): it gets a palette of its own.
        {"many colours, one frame shown clearly worse", ManyColours(), false, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::size_t tooMany = SIZE_MAX;
        auto paletted = MakeExactPalettes(HoldAll(c.frames), kW, kH, &tooMany);
        ASSERT_EQ(paletted.has_value(), c.exact);
        // The check made before the frames are handed over agrees.
        const auto many = FirstFrameOfManyColours(HoldAll(c.frames));
        EXPECT_EQ(many.value_or(SIZE_MAX), tooMany);
        if (!paletted) {
            auto quantized = encode::QuantizeFrames(HoldAll(c.frames), kW, kH, {});
            ASSERT_TRUE(quantized) << quantized.Error().Message();
            paletted = std::move(*quantized);
        }
        // Each frame's PSNR, as the summary reports it, is measured against its input.
        ASSERT_EQ(paletted->psnr.size(), c.frames.size());
        for (std::size_t f = 0; f < c.frames.size(); ++f)
            EXPECT_EQ(paletted->psnr[f],
                      ShownPsnr(c.frames[f], paletted->pictures[f], paletted->palettes[f]))
                << "frame " << f;
        const RgbFrames meant = ShownBy(*paletted);
        if (c.exact) {
            EXPECT_EQ(meant, c.frames);
        }

        const EncodedMovie movie = EncodeMovie(PictureInput(*paletted));
        const DecodedMovie decoded = DecodeWholeMovie(movie.file);
        ASSERT_EQ(decoded.frames.size(), c.frames.size());
        EXPECT_EQ(Shown(decoded), meant);
        EXPECT_EQ(movie.stats.framesWithoutVideo, c.framesWithoutVideo);

        // A palette-only part holds the 770-byte prefix and nothing else.
        std::size_t paletteOnly = 0;
        for (std::size_t f = 1; f < decoded.frames.size(); ++f)
            paletteOnly += decoded.frames[f] == decoded.frames[f - 1] &&
                           decoded.palettes[f] != decoded.palettes[f - 1];
        EXPECT_EQ(paletteOnly, c.paletteOnlyFrames);
        EXPECT_EQ(movie.stats.paletteChanges, c.paletteChanges);
    }
}

TEST(EncodeRoundTrip, ManyColoursStayCloseToTheInput) {
    const RgbFrames frames = ManyColours();
    for (bool dither : {true, false}) {
        SCOPED_TRACE(dither ? "dithered" : "not dithered");
        const auto paletted = encode::QuantizeFrames(HoldAll(frames), kW, kH, {dither});
        ASSERT_TRUE(paletted) << paletted.Error().Message();
        const RgbFrames meant = ShownBy(*paletted);
        double noise = 0, count = 0;
        for (std::size_t f = 0; f < frames.size(); ++f)
            for (std::size_t i = 0; i < frames[f].size(); ++i, ++count)
                noise += std::pow(frames[f][i] - meant[f][i], 2);
        // A wrong palette or mapping shows as 15 dB or less.
        EXPECT_GT(10 * std::log10(255.0 * 255.0 * count / noise), 28.0);
    }
}

// `count` samples of a tone, channels interleaved, with samples
// [silentFrom, silentTo) all zero.
std::vector<std::int16_t> Track(std::size_t count, int channels, std::size_t silentFrom,
                                std::size_t silentTo) {
    std::mt19937 rng(5);
    std::vector<std::int16_t> s;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i / static_cast<std::size_t>(channels)) / 11025.0;
        const double tone = 330 + 110 * static_cast<double>(i % static_cast<std::size_t>(channels));
        const double v = 9000 * std::sin(2 * std::numbers::pi * tone * t) +
                         3000 * std::sin(2 * std::numbers::pi * 1700 * t) +
                         static_cast<double>(rng() % 200) - 100;
        s.push_back(i >= silentFrom && i < silentTo ? 0
                                                    : static_cast<std::int16_t>(std::lround(v)));
    }
    return s;
}

// The sound as orvane-export writes it: what a listener hears, every slot
// complete (an odd interleaved slot finishes the even one before it).
Bytes ExportedSound(const Bytes& file) {
    TempFile movie(file);
    const std::string wav = (movie.dir() / "sound.wav").string();
    const std::string command =
        std::string(ORVANE_EXPORT_BIN) + " --audio " + wav + " " + movie.path();
    EXPECT_EQ(std::system(command.c_str()), 0);
    const Bytes bytes = ReadWholeFile(wav);
    if (bytes.size() < 44)
        return {};
    const std::size_t size =
        bytes[40] | bytes[41] << 8 | bytes[42] << 16 | std::size_t{bytes[43]} << 24;
    return Bytes(bytes.begin() + 44, bytes.begin() + 44 + static_cast<std::ptrdiff_t>(size));
}

struct SoundCase {
    std::string name;
    SoundLayout layout;
    std::uint16_t sliceSize; // as the header stores it
    std::uint16_t ring;
    bool silence; // a silent stretch of whole slices
};

TEST(EncodeRoundTrip, EverySoundLayoutDecodesToTheEncodersIdea) {
    const SoundCase cases[] = {
        {"mono 8, odd slices, silence", SoundLayout::Mono8, 147, 6, true},
        {"mono 16, odd slices, silence", SoundLayout::Mono16, 147, 6, true},
        {"stereo 8", SoundLayout::Stereo8, 100, 4, false},
        {"stereo 16, odd slices, silence", SoundLayout::Stereo16, 75, 5, true},
        {"interleaved 16, even slices, silence", SoundLayout::Interleaved16, 200, 6, true},
        {"interleaved 16, odd slices, silence", SoundLayout::Interleaved16, 147, 4, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int channels = ChannelsOf(c.layout);
        const bool sixteen = c.layout == SoundLayout::Mono16 || c.layout == SoundLayout::Stereo16 ||
                             c.layout == SoundLayout::Interleaved16;
        const bool stereoSlices =
            c.layout == SoundLayout::Stereo8 || c.layout == SoundLayout::Stereo16;
        const std::size_t perSlice = c.sliceSize * (stereoSlices ? 2u : 1u); // samples
        MovieInput in = PictureInput(*MakeExactPalettes(HoldAll(Moving(3)), kW, kH));
        in.sound = {c.layout, 11025, c.sliceSize, c.ring, 0, {}};
        // Slices 6..9 silent when asked; the sound ends inside slice 20.
        in.samples = Track(20 * perSlice + 32, channels, c.silence ? 6 * perSlice : 0,
                           c.silence ? 10 * perSlice : 0);

        const EncodedMovie movie = EncodeMovie(in);
        const DecodedMovie decoded = DecodeWholeMovie(movie.file);
        ASSERT_EQ(decoded.channels, channels);
        ASSERT_EQ(decoded.bitsPerSample, sixteen ? 16 : 8);
        ASSERT_EQ(decoded.frames.size(), movie.stats.frames);
        ASSERT_GT(decoded.frames.size(), 3u) << "the sound outlasts the pictures";
        EXPECT_EQ(decoded.frames.back(), decoded.frames[2]) << "the last picture is held";

        const Bytes heard = ExportedSound(movie.file);
        EXPECT_EQ(heard, movie.decodedSound);
        ASSERT_GE(heard.size(), in.samples.size() * (sixteen ? 2 : 1));

        double signal = 0, noise = 0;
        for (std::size_t i = 0; i < in.samples.size(); ++i) {
            const double out = sixteen
                                   ? static_cast<std::int16_t>(heard[2 * i] | heard[2 * i + 1] << 8)
                                   : (heard[i] - 128) * 256.0;
            signal += std::pow(in.samples[i], 2);
            noise += std::pow(in.samples[i] - out, 2);
        }
        EXPECT_DOUBLE_EQ(movie.soundSignal, signal);
        EXPECT_DOUBLE_EQ(movie.soundNoise, noise);

        // Written out as it is laid out: the same file and the same measure,
        // with no decoded sound kept; a refused piece stops the writing.
        Bytes streamed;
        EncodedMovie told;
        EXPECT_TRUE(EncodeMovieTo(
            in, {},
            [&](const std::uint8_t* data, std::size_t n) {
                streamed.insert(streamed.end(), data, data + n);
                return true;
            },
            told));
        EXPECT_EQ(streamed, movie.file);
        EXPECT_EQ(told.fileSize, movie.file.size());
        EXPECT_TRUE(told.file.empty() && told.decodedSound.empty());
        EXPECT_EQ(told.soundSignal, movie.soundSignal);
        EXPECT_EQ(told.soundNoise, movie.soundNoise);
        int pieces = 0;
        EXPECT_FALSE(EncodeMovieTo(
            in, {}, [&](const std::uint8_t*, std::size_t) { return ++pieces < 2; }, told));
        EXPECT_EQ(pieces, 2);

        if (sixteen)
            EXPECT_GT(10 * std::log10(signal / noise), 35.0);
        else
            EXPECT_LT(noise / static_cast<double>(in.samples.size()), 256.0 * 256.0);

        // Interleaved slices of an odd size share samples in pairs: all are data.
        const bool silenceStored =
            c.silence && !(c.layout == SoundLayout::Interleaved16 && c.sliceSize % 2 == 1);
        EXPECT_EQ(movie.stats.silentSlices, silenceStored ? 4u : 0u);
    }
}

} // namespace
} // namespace orvane::testing
