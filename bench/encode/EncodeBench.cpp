// How fast the encoder makes a 320x200 movie at 15 frames a second with mono
// 16-bit sound at 22050 Hz: a textured, dithered background, a sprite that
// moves every frame and a caption band that changes every two seconds. The
// counter `x_realtime` is the movie's length over the time taken, on one core.
#include "AudioEncoder.h"
#include "ExactPalette.h"
#include "MovieEncoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>

namespace {

using namespace orvane::encoder;

constexpr int kW = 320;
constexpr int kH = 200;
constexpr int kFps = 15;
constexpr int kFrames = 150; // 10 seconds
constexpr std::uint16_t kRate = 22050;
constexpr std::uint16_t kSlice = kRate / kFps;

std::uint32_t Hash(std::uint32_t x, std::uint32_t y) {
    std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

Picture Frame(int f) {
    Picture p(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // Sky: a dithered ramp; ground: a texture of 32 shades.
            const int v = y < 120 ? (y / 4 + ((x + y) % 2) * (y % 4 >= 2)) % 64
                                  : 64 + static_cast<int>(Hash(static_cast<std::uint32_t>(x),
                                                               static_cast<std::uint32_t>(y)) %
                                                          32);
            p.At(x, y) = static_cast<std::uint8_t>(v);
        }
    // The sprite: a shaded disc gliding across.
    const int cx = 30 + (f * 3) % 260, cy = 100 + static_cast<int>(20 * std::sin(f / 8.0));
    for (int y = -18; y <= 18; ++y)
        for (int x = -18; x <= 18; ++x)
            if (x * x + y * y <= 18 * 18)
                p.At(cx + x, cy + y) = static_cast<std::uint8_t>(100 + (x + y + 36) / 3);
    // The caption band: text-like blocks that change every two seconds.
    const int caption = f / (2 * kFps);
    for (int y = 180; y < 194; ++y)
        for (int x = 20; x < 300; ++x)
            p.At(x, y) = Hash(static_cast<std::uint32_t>(x / 3 + caption * 1000),
                              static_cast<std::uint32_t>(y / 3)) %
                                     3 ==
                                 0
                             ? 255
                             : 0;
    return p;
}

Palette BenchPalette() {
    Palette pal{};
    for (std::size_t i = 0; i < 256; ++i) {
        pal[3 * i] = static_cast<std::uint8_t>(i % 64);
        pal[3 * i + 1] = static_cast<std::uint8_t>((i * 7) % 64);
        pal[3 * i + 2] = static_cast<std::uint8_t>((i * 13) % 64);
    }
    return pal;
}

const MovieInput& Input() {
    static const MovieInput input = [] {
        MovieInput in;
        in.width = kW;
        in.height = kH;
        for (int f = 0; f < kFrames; ++f) {
            in.pictures.push_back(Frame(f));
            in.palettes.push_back(BenchPalette());
        }
        in.sound = {SoundLayout::Mono16, kRate, kSlice, 6, 0, {}};
        const std::size_t samples = std::size_t{kSlice} * (kFrames + 5);
        for (std::size_t i = 0; i < samples; ++i) {
            const double t = static_cast<double>(i) / kRate;
            const double v = 7000 * std::sin(2 * std::numbers::pi * 220 * t) +
                             4000 * std::sin(2 * std::numbers::pi * 1330 * t) +
                             static_cast<double>(Hash(static_cast<std::uint32_t>(i), 7) % 600) -
                             300;
            in.samples.push_back(static_cast<std::int16_t>(std::lround(v)));
        }
        return in;
    }();
    return input;
}

void SetRealTime(benchmark::State& state, double movieSeconds) {
    state.counters["x_realtime"] = benchmark::Counter(
        movieSeconds * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Paletted pictures and sound to the movie's bytes.
void BM_EncodeMovie(benchmark::State& state) {
    const MovieInput& input = Input();
    std::size_t bytes = 0;
    for (auto _ : state) {
        const EncodedMovie movie = EncodeMovie(input);
        bytes = movie.file.size();
        benchmark::DoNotOptimize(movie.file.data());
    }
    state.counters["file_bytes"] = static_cast<double>(bytes);
    SetRealTime(state, static_cast<double>(kFrames) / kFps);
}
BENCHMARK(BM_EncodeMovie)->Unit(benchmark::kMillisecond);

// The sound alone.
void BM_EncodeSound(benchmark::State& state) {
    MovieInput input = Input();
    input.pictures.resize(1);
    input.palettes.resize(1);
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeMovie(input).file.data());
    SetRealTime(state, static_cast<double>(kFrames) / kFps);
}
BENCHMARK(BM_EncodeSound)->Unit(benchmark::kMillisecond);

// Colour pictures (at most 256 colours) to paletted ones.
void BM_ExactPalettes(benchmark::State& state) {
    const MovieInput& input = Input();
    std::vector<Bytes> rgb;
    for (const Picture& p : input.pictures) {
        Bytes frame(p.pixels.size() * 3);
        for (std::size_t i = 0; i < p.pixels.size(); ++i)
            for (std::size_t c = 0; c < 3; ++c)
                frame[3 * i + c] =
                    static_cast<std::uint8_t>(input.palettes[0][3 * p.pixels[i] + c] * 4);
        rgb.push_back(std::move(frame));
    }
    const std::vector<HeldPicture> held = HoldAll(std::move(rgb));
    for (auto _ : state)
        benchmark::DoNotOptimize(MakeExactPalettes(held, kW, kH));
    SetRealTime(state, static_cast<double>(kFrames) / kFps);
}
BENCHMARK(BM_ExactPalettes)->Unit(benchmark::kMillisecond);

} // namespace
