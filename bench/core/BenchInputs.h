// Inputs for the core's benchmarks: 640x320 pictures of the kind cutscenes
// hold (dithered gradients, shaded shapes, textured ground, a text ticker),
// and a whole movie made of them with 16-bit stereo sound, written once to a
// temporary file.
#pragma once

#include "MovieBuilder.h"
#include "MovieParts.h"
#include "VideoEncoder.h"

#include <string>

namespace orvane::bench {

constexpr int kWidth = 640;
constexpr int kHeight = 320;

// The scene at `frame`: the ball, the cloud and the ticker move from frame
// to frame, the rest stays.
testing::Picture ScenePicture(int frame);
testing::Palette ScenePalette(int shift = 0);

// The benchmark movie: kMovieFrames frames of the scene at 10 frames per
// second, stereo 16-bit sound at 22050 Hz. Written on first use to a file that
// is removed when the process ends.
constexpr int kMovieFrames = 48;
const std::string& MoviePath();
std::size_t MovieFileSize();

} // namespace orvane::bench
