/*
 * Paints the demo's frames as 8-bit palette indices and builds each frame's palette, both from the
 * frame number alone, so the same frame always comes out the same. The palette is split into
 * ranges (sky 64 shades, ground 32, ball 32, sun 16, cloud 16, a shadow and a highlight) of 6-bit
 * colours from 0 to 63. RenderFrame paints back to front, each layer overwriting the one before:
 * sky and ground per column against the hill line, then sun, cloud, shadow and ball. Only the
 * cloud, ball and shadow move, so the changed area between frames stays small.
 */
#include "DemoScene.h"

#include <algorithm>
#include <cmath>

namespace orvane::mkdemo {
namespace {

constexpr int kHorizon = 140;
constexpr double kPi = 3.14159265358979323846;

std::uint8_t Six(double v) {
    // Rounds and clamps to a 6-bit channel: 63.6 rounds to 64 and becomes 63.
    return static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 63L));
}

void SetColour(encoder::Palette& p, int index, double r, double g, double b) {
    // Three bytes, red, green and blue, per palette index.
    const auto i = static_cast<std::size_t>(index) * 3;
    p[i] = Six(r);
    p[i + 1] = Six(g);
    p[i + 2] = Six(b);
}

double Lerp(double a, double b, double t) {
    return a + (b - a) * t;
}

// The ground's height above the bottom edge at column x: two soft hills.
int HillTop(int x) {
    // The two waves add to at most 13 either way, so the hill line is a row from kHorizon - 13 to
    // kHorizon + 13, counted from the top; rows above it are sky.
    const double h = 8.0 * std::sin(x * 0.021) + 5.0 * std::sin(x * 0.053 + 1.3);
    return kHorizon + static_cast<int>(std::lround(h));
}

} // namespace

encoder::Palette PaletteAt(int frame) {
    encoder::Palette p{};
    // Sunset drift: the sky steps every 5 frames, so some frames carry a new palette.
    const double dusk = std::min(1.0, (frame / 5) * 5 / 150.0);
    for (int i = 0; i < 64; ++i) {
        const double t = i / 63.0;
        // The sky's index grows downwards, so each channel goes from the top colour to the horizon
        // colour; red follows t x t, warming mostly near the horizon.
        const double r = Lerp(Lerp(8, 20, dusk), Lerp(40, 60, dusk), t * t);
        const double g = Lerp(Lerp(20, 10, dusk), Lerp(52, 36, dusk), t);
        const double b = Lerp(Lerp(50, 34, dusk), Lerp(60, 30, dusk), t);
        SetColour(p, kSkyFirst + i, r, g, b);
    }
    for (int i = 0; i < 32; ++i) {
        const double t = i / 31.0;
        SetColour(p, kGroundFirst + i, Lerp(8, 18, t), Lerp(24, 48, t), Lerp(6, 12, t));
        SetColour(p, kBallFirst + i, Lerp(18, 63, t), Lerp(2, 24, t), Lerp(4, 20, t));
    }
    for (int i = 0; i < 16; ++i) {
        const double t = i / 15.0;
        SetColour(p, kSunFirst + i, 63, Lerp(40, 62, t), Lerp(10, 40, t));
        SetColour(p, kCloudFirst + i, Lerp(44, 62, t), Lerp(46, 62, t), Lerp(52, 63, t));
    }
    SetColour(p, kShadow, 5, 14, 4);
    SetColour(p, kHighlight, 63, 63, 63);
    return p;
}

encoder::Picture RenderFrame(int frame) {
    encoder::Picture pic(kWidth, kHeight);
    const double time = frame / 15.0;

    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const int top = HillTop(x);
            if (y < top) {
                // y < top, so y x 64 / top is at most 63: with top = 140, row 139 gives 63, the
                // lightest sky shade.
                pic.At(x, y) = static_cast<std::uint8_t>(kSkyFirst + std::min(63, y * 64 / top));
            } else {
                // Depth runs from 0 at the hill line to below 32 at the bottom row, one ground
                // shade per band of rows.
                const int depth = (y - top) * 32 / (kHeight - top + 1);
                pic.At(x, y) = static_cast<std::uint8_t>(kGroundFirst + std::min(31, depth));
            }
        }

    // The sun, low in the sky and still.
    const int sunX = 250, sunY = 52, sunR = 18;
    for (int y = sunY - sunR; y <= sunY + sunR; ++y)
        for (int x = sunX - sunR; x <= sunX + sunR; ++x) {
            const int d2 = (x - sunX) * (x - sunX) + (y - sunY) * (y - sunY);
            // Shade 15 at the centre down to 0 at the rim.
            if (d2 <= sunR * sunR)
                pic.At(x, y) = static_cast<std::uint8_t>(kSunFirst + 15 - d2 * 15 / (sunR * sunR));
        }

    // A cloud drifting left, one pixel every frame, wrapping round.
    const int cloudX = 330 - (frame % 400);
    const int cloudY = 36;
    const int lobes[4][3] = {{0, 0, 16}, {18, -6, 20}, {38, 0, 15}, {20, 6, 16}};
    for (const auto& lobe : lobes) {
        const int cx = cloudX + lobe[0], cy = cloudY + lobe[1], r = lobe[2];
        // The loops are clipped to the picture, since the cloud lies partly outside it.
        for (int y = std::max(0, cy - r); y <= std::min(kHeight - 1, cy + r); ++y)
            for (int x = std::max(0, cx - 2 * r); x <= std::min(kWidth - 1, cx + 2 * r); ++x) {
                // Halving dx makes each lobe an ellipse twice as wide as it is tall.
                const int dx = (x - cx) / 2, dy = y - cy;
                const int d2 = dx * dx + dy * dy;
                if (d2 > r * r)
                    continue;
                // Up to 12 darker towards the rim and a third of the rows below the centre darker,
                // so the underside is shaded; 14 or more becomes the highlight.
                const int shade = 15 - d2 * 12 / (r * r) - std::max(0, dy) / 3;
                pic.At(x, y) = shade >= 14
                                   ? kHighlight
                                   : static_cast<std::uint8_t>(kCloudFirst + std::max(0, shade));
            }
    }

    // The ball: across the scene in 6 seconds and back, bouncing twice a second.
    const double phase = std::fmod(time / 6.0, 2.0);
    const double across = phase < 1.0 ? phase : 2.0 - phase;
    const int r = 14;
    // The centre stays from r to kWidth - r - 1, so the whole ball is in the picture.
    const int ballX = r + static_cast<int>(std::lround(across * (kWidth - 2 * r - 1)));
    // sin(2 pi t) has period 1 s, its absolute value 0.5 s: two bounces a second, touching the
    // floor at bounce 0, up to 90 rows higher at 1.
    const double bounce = std::fabs(std::sin(time * kPi * 2.0));
    const int floorY = 172;
    const int ballY = floorY - r - static_cast<int>(std::lround(bounce * 90.0));

    // The shadow is 18 wide when the ball is on the floor and shrinks to 8 at the top of a bounce.
    const int shadowW = 8 + static_cast<int>((1.0 - bounce) * 10.0);
    for (int y = floorY - 2; y <= floorY + 2; ++y)
        for (int x = ballX - shadowW; x <= ballX + shadowW; ++x) {
            // An ellipse shadowW wide and 2 high around (ballX, floorY).
            const int dx = x - ballX, dy = y - floorY;
            // dx squared / w squared + dy squared / 4 <= 1, multiplied by 4 x w squared to stay in
            // integers; columns are clipped, rows are only floorY +- 2.
            if (x >= 0 && x < kWidth &&
                4 * dx * dx + shadowW * shadowW * dy * dy <= 4 * shadowW * shadowW)
                pic.At(x, y) = kShadow;
        }
    for (int y = ballY - r; y <= ballY + r; ++y)
        for (int x = ballX - r; x <= ballX + r; ++x) {
            const int d2 = (x - ballX) * (x - ballX) + (y - ballY) * (y - ballY);
            if (d2 > r * r)
                continue;
            // Lit from the upper left: brighter nearer the light's point.
            const int lx = x - (ballX - 5), ly = y - (ballY - 5);
            const int l2 = lx * lx + ly * ly;
            pic.At(x, y) = l2 <= 6 ? kHighlight
                                   : static_cast<std::uint8_t>(
                                         kBallFirst + std::max(0, 31 - l2 * 31 / (r * r * 2)));
        }
    return pic;
}

} // namespace orvane::mkdemo
