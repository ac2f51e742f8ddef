// The demo's pictures: a sky that darkens slowly towards sunset above green
// hills, a drifting cloud, and a ball bouncing across the scene with its
// shadow. Everything is computed from the frame number, so the movie is the
// same on every run.
#pragma once

#include "MovieParts.h"
#include "VideoEncoder.h"

namespace orvane::mkdemo {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Colour index bands of the palette.
constexpr int kSkyFirst = 0;     // 64 shades, top of the sky to the horizon
constexpr int kGroundFirst = 64; // 32 greens, far to near
constexpr int kBallFirst = 96;   // 32 reds, dark rim to lit side
constexpr int kSunFirst = 128;   // 16 yellows
constexpr int kCloudFirst = 160; // 16 whites and greys
constexpr int kShadow = 200;
constexpr int kHighlight = 255; // pure white: the ball's highlight and the cloud's core

encoder::Picture RenderFrame(int frame);
// The palette shown from `frame` on; it changes a little every few frames.
encoder::Palette PaletteAt(int frame);

} // namespace orvane::mkdemo
