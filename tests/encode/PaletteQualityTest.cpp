// Pictures of more than 256 colours: every frame is shown close to its input,
// also where colours change slowly over many frames (a palette made for the
// first frames of a fade does not fit its last ones).
#include "ExactPalette.h"
#include "MovieBuilder.h"
#include "Quantize.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace orvane::encode {
namespace {

using testing::Bytes;

constexpr int kW = 320;
constexpr int kH = 200;
constexpr int kFrames = 60;

std::uint8_t Clamp(double v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0)));
}

// Frame f of `frames`, pixel by pixel, with a little noise.
std::vector<Bytes>
MakeFrames(const std::function<void(int f, int x, int y, double rgb[3])>& pixel) {
    std::vector<Bytes> frames;
    std::uint32_t seed = 12345;
    for (int f = 0; f < kFrames; ++f) {
        Bytes rgb;
        rgb.reserve(kW * kH * 3);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                double c[3];
                pixel(f, x, y, c);
                for (double v : c) {
                    seed = seed * 1664525u + 1013904223u;
                    rgb.push_back(Clamp(v + static_cast<double>(seed >> 29) - 3.5));
                }
            }
        frames.push_back(std::move(rgb));
    }
    return frames;
}

TEST(PaletteQuality, EveryFrameOfAFadeAndOfAPlasmaIsShownWell) {
    const auto lerp = [](double a, double b, double t) { return a + (b - a) * t; };
    const struct {
        const char* name;
        std::vector<Bytes> frames;
    } cases[] = {
        // A red-to-yellow gradient fading into a blue-to-cyan one.
        {"gradient fade", MakeFrames([&](int f, int, int y, double c[3]) {
             const double t = f / (kFrames - 1.0);
             const double s = y / (kH - 1.0);
             c[0] = lerp(255, 0, t);
             c[1] = lerp(lerp(0, 220, s), lerp(0, 255, s), t);
             c[2] = lerp(0, 255, t);
         })},
        {"moving plasma", MakeFrames([](int f, int x, int y, double c[3]) {
             const double v = std::sin(x / 16.0 + f / 5.0) + std::sin(y / 11.0 - f / 7.0) +
                              std::sin((x + y) / 23.0 + f / 9.0);
             c[0] = 128 + 120 * std::sin(v * 1.3);
             c[1] = 128 + 120 * std::sin(v * 1.3 + 2.1);
             c[2] = 128 + 120 * std::sin(v * 1.3 + 4.2);
         })},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool dither : {true, false}) {
            SCOPED_TRACE(dither ? "dithered" : "not dithered");
            const auto out = QuantizeFrames(encoder::HoldAll(c.frames), kW, kH, {dither});
            ASSERT_TRUE(out) << out.Error().Message();
            ASSERT_EQ(out->pictures.size(), c.frames.size());
            for (std::size_t f = 0; f < c.frames.size(); ++f)
                EXPECT_GE(testing::ShownPsnr(c.frames[f], out->pictures[f], out->palettes[f]), 30.0)
                    << "frame " << f;
        }
    }
}

} // namespace
} // namespace orvane::encode
