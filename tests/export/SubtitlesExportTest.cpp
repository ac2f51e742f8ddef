// orvane-export --subtitles: the text burnt into every picture output alike,
// the pictures still 8-bit palette images, a range burnt as the whole movie
// burns those frames, and unusable subtitles refused with their line; with
// --scale and --aspect, the frames blown up pixel for pixel and the text laid
// out and drawn at the larger size.
#include "ExportRun.h"
#include "HostileSubtitles.h"
#include "ShareReadBack.h"
#include "StudyMovie.h"
#include "TempFile.h"

#include "container/MovieTiming.h"
#include "subtitles/SubtitleClock.h"
#include "subtitles/SubtitleTrack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <vector>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Frames are packed RGB24 in the raw --video output, so one 160 x 100 frame is 48000 bytes.
constexpr int kW = 160, kH = 100;
constexpr std::size_t kFrameBytes = kW * kH * 3;

// 15 frames a second: the cue covers frames 8 to 14.
Bytes Movie() {
    // The cue from 0.5 s to 1.0 s first covers frame 8 (8 / 15 ≈ 0.533 s, frame 7 being at 0.467
    // s); frame 15 starts at exactly 1.0 s, the cue's end, and stays plain.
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
    // Reads a whole output as a string so frames can be cut out and compared byte for byte.
    const Bytes b = ReadWholeFile(p.string());
    return {b.begin(), b.end()};
}

TEST(SubtitlesExport, EveryPictureOutputShowsTheSameBurntFrames) {
    TempFile movie(Movie());
    const fs::path dir = movie.dir();
    // One cue with a non-ASCII letter, shown from 0.5 s to 1.0 s.
    std::ofstream(dir / "cues.srt") << "1\n00:00:00,500 --> 00:00:01,000\nBonjour à tous\n";
    const std::string m = " '" + movie.path() + "'";
    const std::string subs = " --subtitles '" + (dir / "cues.srt").string() + "'";

    // A run without subtitles gives the reference frames the burnt ones are compared with.
    ASSERT_EQ(RunExporter("--video '" + (dir / "plain.rgb").string() + "'" + m).exitCode, 0);
    const RunResult burnt =
        RunExporter(subs + " --video '" + (dir / "text.rgb").string() + "' --png '" +
                    (dir / "png").string() + "' --gif '" + (dir / "a.gif").string() + "'" + m);
    ASSERT_EQ(burnt.exitCode, 0) << burnt.err;
    // The loop below matches range frame n - 10 with movie frame n for n from 10 to 20, so the
    // text must be placed by the frame's place in the movie, not in the range.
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
        // Only the frames under the cue may differ from the plain export, and each of them must.
        EXPECT_EQ(frame != FrameOf(plain, kFrameBytes, n), cue) << "frame " << n;
        char name[32];
        // Picture files are named by the movie's frame number with five digits, frame_00008.png
        // for frame 8.
        std::snprintf(name, sizeof name, "frame_%05zu.png", n);
        const DecodedPng png = ReadPng((dir / "png" / name).string());
        // PNG colour type 3 is an indexed-colour image; burning text must not turn the pictures
        // into truecolour.
        EXPECT_EQ(png.colourType, 3) << "an 8-bit palette picture";
        EXPECT_EQ(png.rgb, frame) << "frame " << n;
        EXPECT_EQ(gif.frames[n].canvas, frame) << "frame " << n;
        if (n >= 10 && n <= 20) {
            EXPECT_EQ(FrameOf(part, kFrameBytes, n - 10), frame)
                << "frame " << n << " of the range";
        }
    }
}

// The frame blown up as --scale and --aspect promise: picture pixel (x, y)
// shows the frame's pixel under its middle.
Rgb BlownUp(const Rgb& frame, int zoom, int rows) {
    // Nearest-sample enlargement: columns repeat `zoom` times, and output row y takes source row
    // floor((y + 0.5) * 100 / rows). With rows 120, row 1 gives 1.25, source row 1, and row 5
    // gives 4.58, source row 4; with rows 200, row y takes y / 2.
    const int w = kW * zoom;
    Rgb out(static_cast<std::size_t>(w) * rows * 3);
    for (int y = 0; y < rows; ++y) {
        const int sy = static_cast<int>((y + 0.5) * kH / rows);
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                out[(static_cast<std::size_t>(y) * w + x) * 3 + c] =
                    frame[(static_cast<std::size_t>(sy) * kW + x / zoom) * 3 + c];
    }
    return out;
}

TEST(SubtitlesExport, ScaledPicturesAreTheFramesBlownUpWithTheTextDrawnLarge) {
    TempFile movie(Movie());
    const fs::path dir = movie.dir();
    const fs::path srt = dir / "cues.srt";
    std::ofstream(srt) << "1\n00:00:00,500 --> 00:00:01,000\nBonjour à tous\n";
    const std::string m = " '" + movie.path() + "'";
    ASSERT_EQ(RunExporter("--video '" + (dir / "plain.rgb").string() + "'" + m).exitCode, 0);
    const std::string plain = ReadAll(dir / "plain.rgb");
    auto track = subtitles::SubtitleTrack::Load(srt.string());
    ASSERT_TRUE(track) << track.Error().Message();
    const FrameRate rate{15, 1};

    struct Case {
        const char* args;
        int zoom;
        int rows;
    };
    // Expected sizes: --scale 2 is 320 x 200; --aspect 4:3 keeps 160 columns and makes 120 rows
    // (160 / 120 = 4 / 3); --scale 3 with it gives 480 x 360; --scale 4 gives 640 x 400.
    const Case cases[] = {
        {"--scale 2", 2, 200},
        {"--aspect 4:3", 1, 120},
        {"--scale 3 --aspect 4:3", 3, 360},
        {"--scale 4", 4, 400},
    };
    for (const Case& c : cases) {
        // Made once per case from the plain frames and used for both the plain and the subtitled
        // runs.
        std::vector<Rgb> blownUp; // frames 6 to 16
        for (std::size_t n = 6; n <= 16; ++n)
            blownUp.push_back(BlownUp(FrameOf(plain, kW * kH * 3, n), c.zoom, c.rows));
        for (const bool text : {false, true}) {
            SCOPED_TRACE(std::string(c.args) + (text ? " with text" : ""));
            const int w = kW * c.zoom;
            const std::size_t frameBytes = static_cast<std::size_t>(w) * c.rows * 3;
            const fs::path png = dir / "png", rgb = dir / "s.rgb", gifPath = dir / "s.gif";
            // Cleared so that every PNG read below comes from this run, not from the previous
            // case.
            fs::remove_all(png);
            const RunResult r = RunExporter(
                std::string(c.args) + (text ? " --subtitles '" + srt.string() + "'" : "") +
                " --from 6 --to 16 --video '" + rgb.string() + "' --png '" + png.string() +
                "' --gif '" + gifPath.string() + "'" + m);
            ASSERT_EQ(r.exitCode, 0) << r.err;
            const std::string video = ReadAll(rgb);
            // Frames 6 to 16: before, during and after the cue (8 to 14).
            ASSERT_EQ(video.size(), 11 * frameBytes);
            const DecodedGif gif = ReadGif(gifPath.string());
            ASSERT_TRUE(gif.ok);
            ASSERT_EQ(gif.frames.size(), 11u);
            EXPECT_EQ(gif.width, w);
            EXPECT_EQ(gif.height, c.rows);
            for (std::size_t n = 6; n <= 16; ++n) {
                const Rgb frame = FrameOf(video, frameBytes, n - 6);
                char name[32];
                std::snprintf(name, sizeof name, "frame_%05zu.png", n);
                const DecodedPng shot = ReadPng((png / name).string());
                EXPECT_EQ(shot.colourType, 3) << "an 8-bit palette picture";
                EXPECT_EQ(shot.width, w);
                EXPECT_EQ(shot.height, c.rows);
                EXPECT_EQ(shot.rgb, frame) << "frame " << n;
                EXPECT_EQ(gif.frames[n - 6].canvas, frame) << "frame " << n;

                const Rgb& blown = blownUp[n - 6];
                // Without text, and outside the cue with it, the output must be exactly the
                // nearest-sample enlargement of the plain frame.
                if (!text || n < 8 || n > 14) {
                    EXPECT_EQ(frame, blown) << "frame " << n;
                    continue;
                }
                // The text differs from the picture inside the box the text
                // takes at this size only, and is drawn at this size: some
                // zoom x zoom block of it is not of one colour.
                const subtitles::TextLayer& layer =
                    (*track)->Render(subtitles::FrameTimeMs(rate, n), w, c.rows);
                ASSERT_FALSE(layer.Empty());
                // `outside` adds the boolean of the test, one for each changed pixel found outside
                // the box.
                std::size_t changed = 0, outside = 0;
                for (int y = 0; y < c.rows; ++y)
                    for (int x = 0; x < w; ++x) {
                        const std::size_t at = (static_cast<std::size_t>(y) * w + x) * 3;
                        if (std::equal(&frame[at], &frame[at] + 3, &blown[at]))
                            continue;
                        ++changed;
                        outside += x < layer.x || x >= layer.x + layer.width || y < layer.y ||
                                   y >= layer.y + layer.height;
                    }
                // More than a tenth of the box changed, so the text was actually drawn and not
                // only a sliver of it.
                EXPECT_GT(changed, static_cast<std::size_t>(layer.width * layer.height / 10))
                    << "frame " << n;
                EXPECT_EQ(outside, 0u) << "frame " << n;
                // At zoom 1 there are no blocks to compare. Otherwise the zoom x zoom blocks on
                // the zoom grid inside the box are searched for one whose pixels are not all the
                // colour of its top-left pixel, which shows detail finer than the repeated columns
                // of an enlargement; each loop stops once one is found.
                bool finerThanBlocks = c.zoom == 1;
                for (int by = layer.y / c.zoom;
                     !finerThanBlocks && by < (layer.y + layer.height) / c.zoom; ++by)
                    for (int bx = layer.x / c.zoom;
                         !finerThanBlocks && bx < (layer.x + layer.width) / c.zoom; ++bx) {
                        const std::size_t first =
                            (static_cast<std::size_t>(by) * c.zoom * w + bx * c.zoom) * 3;
                        for (int i = 0; i < c.zoom * c.zoom && !finerThanBlocks; ++i) {
                            // Pixel i of the block, read row by row: i / zoom rows down, i % zoom
                            // columns across; with zoom 2, i = 3 is one down and one across.
                            const std::size_t at =
                                ((static_cast<std::size_t>(by) * c.zoom + i / c.zoom) * w +
                                 bx * c.zoom + i % c.zoom) *
                                3;
                            finerThanBlocks =
                                !std::equal(&frame[at], &frame[at] + 3, &frame[first]);
                        }
                    }
                EXPECT_TRUE(finerThanBlocks)
                    << "frame " << n << ": the text is blown up, not drawn";
            }
        }
    }
}

// The shared outputs take the same frames: the lossless WebP shows, at each
// frame's time, the --video frame with its text drawn at the larger size.
TEST(SubtitlesExport, WebpShowsTheSameScaledBurntFrames) {
    TempFile movie(Movie());
    const fs::path dir = movie.dir();
    const fs::path srt = dir / "cues.srt";
    std::ofstream(srt) << "1\n00:00:00,500 --> 00:00:01,000\nBonjour à tous\n";
    const std::string rgb = (dir / "s.rgb").string(), webpPath = (dir / "s.webp").string();
    const RunResult r =
        RunExporter("--scale 2 --aspect 4:3 --subtitles '" + srt.string() + "' --video '" + rgb +
                    "' --webp '" + webpPath + "' '" + movie.path() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // --scale 2 with --aspect 4:3 makes 320 x 240 pictures, 230400 bytes each.
    const std::size_t frameBytes = std::size_t{kW} * 2 * 240 * 3;
    const std::string video = ReadAll(rgb);
    ASSERT_EQ(video.size(), 24 * frameBytes);
    const DecodedWebp webp = DecodeWebp(webpPath);
    ASSERT_TRUE(webp.ok);
    EXPECT_EQ(webp.width, kW * 2);
    EXPECT_EQ(webp.height, 240);
    for (std::size_t n = 0; n < 24; ++n) {
        // Frame n's time in whole milliseconds at 15 frames a second: frame 1 is 67 ms, frame 8 is
        // 533 ms.
        const auto ms = std::llround(static_cast<double>(n) * 1000.0 / 15.0);
        // The WebP frame shown at that time is the first whose end is later than it, so the test
        // does not rely on one WebP frame per movie frame.
        std::size_t i = 0;
        while (i < webp.frames.size() && ms >= webp.endMs[i])
            ++i;
        // A time past the last frame's end would mean the animation ends too early.
        ASSERT_LT(i, webp.frames.size()) << "frame " << n;
        EXPECT_EQ(webp.frames[i], FrameOf(video, frameBytes, n)) << "frame " << n;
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
    // Refused before anything is written: the PNG folder was never made.
    EXPECT_FALSE(fs::exists(dir / "out"));
    // With no picture output the same bad file gives the usage error, exit 2, instead of its line
    // error.
    const RunResult noPictures = RunExporter("--subtitles '" + (dir / "bad.srt").string() +
                                             "' --audio '" + (dir / "a.wav").string() + "'" + m);
    EXPECT_EQ(noPictures.exitCode, 2);
    EXPECT_NE(noPictures.err.find("--subtitles needs a picture output"), std::string::npos)
        << noPictures.err;
}

// Files past the subtitle limits for the picture drawn on (at --scale 8 too)
// are refused with one line naming the cue and the limit, before any output.
TEST(SubtitlesExport, HostileFilesAreRefusedBeforeAnyOutput) {
    TempFile movie(Movie());
    const fs::path dir = movie.dir();
    for (const HostileSubtitle& h : HostileSubtitles()) {
        // Written in binary so the hostile bytes reach the file unchanged.
        std::ofstream(dir / h.name, std::ios::binary) << h.text;
        // Each file is tried at the normal size and at --scale 8, where the picture drawn on is
        // eight times larger each way.
        for (const char* scale : {"", "--scale 8 "}) {
            const RunResult r =
                RunExporter(std::string(scale) + "--subtitles '" + (dir / h.name).string() +
                            "' --png '" + (dir / "out").string() + "' --video '" +
                            (dir / "v.rgb").string() + "' '" + movie.path() + "'");
            EXPECT_EQ(r.exitCode, 1) << h.name;
            // After the movie's name, as every reason about one movie of a batch.
            EXPECT_EQ(r.err.rfind("orvane-export: ", 0), 0u) << r.err;
            EXPECT_NE(r.err.find((dir / h.name).string() + ": " + h.reason), std::string::npos)
                << r.err;
            // Exactly one newline: the whole refusal is one line.
            EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
            EXPECT_FALSE(fs::exists(dir / "out")) << h.name;
            EXPECT_FALSE(fs::exists(dir / "v.rgb")) << h.name;
        }
    }
    // /dev/zero never ends; it must be refused as a device rather than read.
    const RunResult zero = RunExporter("--subtitles /dev/zero --png '" + (dir / "out").string() +
                                       "' '" + movie.path() + "'");
    EXPECT_EQ(zero.exitCode, 1);
    EXPECT_NE(zero.err.find(": /dev/zero: a device, not a subtitle file\n"), std::string::npos)
        << zero.err;
}

} // namespace
} // namespace orvane::testing
