// The demo movie decodes, frame by frame, to the pictures and palettes it was
// made from, and its sound to the tune.
#include "DemoMovie.h"
#include "DecodedMovie.h"
#include "DemoScene.h"
#include "DemoTune.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::testing {
namespace {

TEST(DemoMovie, DecodesToItsPicturesPalettesAndTune) {
    const Bytes file = mkdemo::BuildDemo();
    const DecodedMovie d = DecodeWholeMovie(file);
    ASSERT_EQ(d.frames.size(), static_cast<std::size_t>(mkdemo::kFrames));
    EXPECT_EQ(d.width, mkdemo::kWidth);
    EXPECT_EQ(d.height, mkdemo::kHeight);
    EXPECT_EQ(d.bitsPerSample, 16);
    EXPECT_EQ(d.channels, 1);
    EXPECT_EQ(d.sampleRate, 22050);
    for (int f = 0; f < mkdemo::kFrames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        ASSERT_EQ(d.frames[static_cast<std::size_t>(f)], mkdemo::RenderFrame(f).pixels);
        ASSERT_EQ(d.palettes[static_cast<std::size_t>(f)], mkdemo::PaletteAt(f));
    }

    // Every slice is handed over once, in order: the whole tune.
    ASSERT_EQ(d.handovers.size(), mkdemo::kSlices);
    Bytes heard;
    for (const Handover& h : d.handovers)
        Append(heard, h.bytes);
    const std::vector<std::int16_t> tune =
        mkdemo::RenderTune(mkdemo::kSampleRate, mkdemo::kSlices * mkdemo::kSliceSize);
    const std::vector<std::int16_t> samples = Samples16(heard);
    ASSERT_EQ(samples.size(), tune.size());
    const double seconds = static_cast<double>(samples.size()) / mkdemo::kSampleRate;
    EXPECT_GT(seconds, 8.0);
    EXPECT_LT(seconds, 10.0);
    double error = 0, signal = 0;
    int worst = 0;
    for (std::size_t i = 0; i < tune.size(); ++i) {
        const int e = samples[i] - tune[i];
        worst = std::max(worst, std::abs(e));
        error += double(e) * e;
        signal += double(tune[i]) * tune[i];
    }
    // The coder looks one sample ahead: it may leave a sample a little
    // further off to bring the next one closer.
    EXPECT_LE(worst, 160);
    EXPECT_GT(signal / tune.size(), 1000.0 * 1000.0) << "the tune is loud enough to hear";
    EXPECT_LT(error, signal * 1e-4) << "the coded sound is more than 40 dB above its error";
}

TEST(DemoMovie, IsTheSameOnEveryBuild) {
    EXPECT_EQ(mkdemo::BuildDemo(), mkdemo::BuildDemo());
}

} // namespace
} // namespace orvane::testing
