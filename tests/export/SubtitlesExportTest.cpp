// orvane-export --subtitles: the text burnt into every picture output alike,
// the pictures still 8-bit palette images, a range burnt as the whole movie
// burns those frames, and unusable subtitles refused with their line.
#include "ExportRun.h"
#include "StudyMovie.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 160, kH = 100;
constexpr std::size_t kFrameBytes = kW * kH * 3;

// 15 frames a second: the cue covers frames 8 to 14.
Bytes Movie() {
    StudyMovieSpec spec;
    spec.frames = 24;
    spec.width = kW;
    spec.height = kH;
    spec.sound = SoundLayout::Mono16;
    spec.sliceSize = 1470;
    spec.sliceCount = 6;
    spec.ballSize = 20;
    return BuildStudyMovie(spec);
}

std::string ReadAll(const fs::path& p) {
    const Bytes b = ReadWholeFile(p.string());
    return {b.begin(), b.end()};
}

TEST(SubtitlesExport, EveryPictureOutputShowsTheSameBurntFrames) {
    TempFile movie(Movie());
    const fs::path dir = movie.dir();
    std::ofstream(dir / "cues.srt") << "1\n00:00:00,500 --> 00:00:01,000\nBonjour à tous\n";
    const std::string m = " '" + movie.path() + "'";
    const std::string subs = " --subtitles '" + (dir / "cues.srt").string() + "'";

    ASSERT_EQ(RunExporter("--video '" + (dir / "plain.rgb").string() + "'" + m).exitCode, 0);
    const RunResult burnt =
        RunExporter(subs + " --video '" + (dir / "text.rgb").string() + "' --png '" +
                    (dir / "png").string() + "' --gif '" + (dir / "a.gif").string() + "'" + m);
    ASSERT_EQ(burnt.exitCode, 0) << burnt.err;
    const RunResult range =
        RunExporter(subs + " --from 10 --to 20 --video '" + (dir / "range.rgb").string() + "'" + m);
    ASSERT_EQ(range.exitCode, 0) << range.err;

    const std::string plain = ReadAll(dir / "plain.rgb"), text = ReadAll(dir / "text.rgb"),
                      part = ReadAll(dir / "range.rgb");
    ASSERT_EQ(text.size(), 24 * kFrameBytes);
    const DecodedGif gif = ReadGif((dir / "a.gif").string());
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), 24u);
    for (std::size_t n = 0; n < 24; ++n) {
        const Rgb frame = FrameOf(text, kFrameBytes, n);
        const bool cue = n >= 8 && n <= 14;
        EXPECT_EQ(frame != FrameOf(plain, kFrameBytes, n), cue) << "frame " << n;
        char name[32];
        std::snprintf(name, sizeof name, "frame_%05zu.png", n);
        const DecodedPng png = ReadPng((dir / "png" / name).string());
        EXPECT_EQ(png.colourType, 3) << "an 8-bit palette picture";
        EXPECT_EQ(png.rgb, frame) << "frame " << n;
        EXPECT_EQ(gif.frames[n].canvas, frame) << "frame " << n;
        if (n >= 10 && n <= 20) {
            EXPECT_EQ(FrameOf(part, kFrameBytes, n - 10), frame)
                << "frame " << n << " of the range";
        }
    }
}

TEST(SubtitlesExport, UnusableSubtitlesAreRefusedWithTheirLine) {
    TempFile movie(Movie());
    const fs::path dir = movie.dir();
    std::ofstream(dir / "bad.srt") << "1\n00:00:00,500 --> 00:00:01,000\nok\n\nwhat is this\n";
    const std::string m = " '" + movie.path() + "'";
    const RunResult bad = RunExporter("--subtitles '" + (dir / "bad.srt").string() + "' --png '" +
                                      (dir / "out").string() + "'" + m);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_NE(bad.err.find((dir / "bad.srt").string() + ": line 5: "), std::string::npos)
        << bad.err;
    EXPECT_FALSE(fs::exists(dir / "out"));
    const RunResult noPictures = RunExporter("--subtitles '" + (dir / "bad.srt").string() +
                                             "' --audio '" + (dir / "a.wav").string() + "'" + m);
    EXPECT_EQ(noPictures.exitCode, 2);
    EXPECT_NE(noPictures.err.find("--subtitles needs a picture output"), std::string::npos)
        << noPictures.err;
}

} // namespace
} // namespace orvane::testing
