// Palette PNG frames and the animated GIF decode, with the standard decoders,
// to exactly the frames --video writes; the GIF carries the movie's timing,
// only what changed, and colour tables only where the palette changes.
#include "ExportMovies.h"
#include "ExportRun.h"
#include "MovieBuilder.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane::testing {
namespace {

// Bytes in one frame of the test movie as 8-bit RGB, three bytes per pixel.
constexpr std::size_t kFrameBytes = kEveryMethodWidth * kEveryMethodHeight * 3;

// Frame numbers are zero-padded to five digits, so frame 7 is frame_00007.png.
std::string FramePng(const std::filesystem::path& dir, int n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", n);
    return (dir / name).string();
}

TEST(PictureOutputs, PngAndGifFramesAreTheVideoFrames) {
    TempFile movie(EveryMethodMovie());
    // Raw --video output on standard output is the reference for every picture format; its length
    // must be exactly frames times frame bytes.
    const RunResult video = RunExporter("--video - " + movie.path());
    ASSERT_EQ(video.exitCode, 0) << video.err;
    ASSERT_EQ(video.out.size(), kFrameBytes * kEveryMethodFrames);

    // Levels 0, 1 and 9 change only the compression, so every level must decode to identical
    // pixels.
    for (const int level : {0, 1, 9}) {
        const auto dir = movie.dir() / ("png" + std::to_string(level));
        const RunResult r = RunExporter("--png " + dir.string() + " --png-level " +
                                        std::to_string(level) + " " + movie.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        for (std::uint32_t n = 0; n < kEveryMethodFrames; ++n) {
            const DecodedPng png = ReadPng(FramePng(dir, static_cast<int>(n)));
            // PNG colour type 3 is indexed colour, that is, a palette image.
            EXPECT_EQ(png.colourType, 3) << "frame " << n << ": not a palette PNG";
            EXPECT_EQ(png.width, static_cast<int>(kEveryMethodWidth));
            EXPECT_EQ(png.rgb, FrameOf(video.out, kFrameBytes, n))
                << "level " << level << ", frame " << n;
        }
    }

    const std::string gifPath = (movie.dir() / "movie.gif").string();
    const RunResult r = RunExporter("--gif " + gifPath + " " + movie.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const DecodedGif gif = ReadGif(gifPath);
    ASSERT_TRUE(gif.ok);
    ASSERT_EQ(gif.frames.size(), kEveryMethodFrames);
    for (std::size_t n = 0; n < gif.frames.size(); ++n)
        EXPECT_EQ(gif.frames[n].canvas, FrameOf(video.out, kFrameBytes, n)) << "frame " << n;
}

// The published sample movies, when they are beside the clone: real pictures,
// a palette cross-fade, thousands of changed rectangles.
TEST(PictureOutputs, SampleMoviesInPngAndGifAreTheirVideoFrames) {
    // The samples folder comes from a macro set at build time; only the first movie is checked
    // before deciding to skip.
    const std::filesystem::path samples(ORVANE_SAMPLES_DIR);
    if (!std::filesystem::exists(samples / "demo_music_640x320.vmd"))
        GTEST_SKIP() << "sample movies not present";
    TempFile scratch({});
    for (const char* name : {"demo_music_640x320", "demo_speech_320x200", "demo_pan_160x100"}) {
        SCOPED_TRACE(name);
        const std::string movie = (samples / (std::string(name) + ".vmd")).string();
        const RunResult json = RunExporter("--json " + movie);
        // Reads the number after `"key": ` in the JSON text. The extra 4 skips the two quotes, the
        // colon and the space, and stoul stops at the first character that is not a digit.
        const auto number = [&](const std::string& key) {
            const std::size_t at = json.out.find("\"" + key + "\": ");
            return static_cast<std::size_t>(std::stoul(json.out.substr(at + key.size() + 4)));
        };
        const std::size_t frames = number("frame_count");
        const std::size_t frameBytes = number("width") * number("height") * 3;
        const RunResult video = RunExporter("--video - " + movie);
        ASSERT_EQ(video.out.size(), frames * frameBytes);

        const auto png = scratch.dir() / name;
        const std::string gif = (scratch.dir() / name).string() + ".gif";
        const RunResult r = RunExporter("--png " + png.string() + " --gif " + gif + " " + movie);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const DecodedGif decoded = ReadGif(gif);
        ASSERT_EQ(decoded.frames.size(), frames);
        // ASSERT stops at the first frame that differs, so a broken sample reports one frame, not
        // thousands.
        for (std::size_t n = 0; n < frames; ++n) {
            const Rgb expected = FrameOf(video.out, frameBytes, n);
            ASSERT_EQ(ReadPng(FramePng(png, static_cast<int>(n))).rgb, expected)
                << "PNG frame " << n;
            ASSERT_EQ(decoded.frames[n].canvas, expected) << "GIF frame " << n;
        }
    }
}

TEST(PictureOutputs, GifKeepsTimeChangesAndColourTables) {
    TempFile movie(EveryMethodMovie());
    const std::string gifPath = (movie.dir() / "movie.gif").string();
    const RunResult r = RunExporter("--gif " + gifPath + " " + movie.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const DecodedGif gif = ReadGif(gifPath);
    ASSERT_EQ(gif.frames.size(), kEveryMethodFrames);
    EXPECT_TRUE(gif.loops);

    // 15 frames a second: 6 2/3 hundredths each, the rounding carried over.
    const int delays[] = {7, 6, 7, 7, 6, 7, 7};
    struct Expected {
        int left, top, width, height;
        bool localColours;
    };
    // Left, top, width and height of the rectangle each GIF frame draws, and whether it carries
    // its own colour table instead of the global one.
    const Expected expected[] = {
        {0, 0, 12, 6, false},                      // the whole first frame, in the global table
        {2, 1, 4, 3, false},                       // the rectangle that changed
        {0, 4, 12, 2, false}, {0, 0, 12, 6, true}, // palette B recolours everything
        {0, 0, 1, 1, true},                        // nothing changed: one pixel, still in palette B
        {0, 0, 12, 6, false},                      // palette A again: the global table
        {0, 0, 12, 6, false},                      // two rectangles: the box around both
    };
    for (std::size_t n = 0; n < kEveryMethodFrames; ++n) {
        const GifFrame& f = gif.frames[n];
        EXPECT_EQ(f.delay, delays[n]) << "frame " << n;
        EXPECT_EQ(f.left, expected[n].left) << "frame " << n;
        EXPECT_EQ(f.top, expected[n].top) << "frame " << n;
        EXPECT_EQ(f.width, expected[n].width) << "frame " << n;
        EXPECT_EQ(f.height, expected[n].height) << "frame " << n;
        EXPECT_EQ(f.localColours, expected[n].localColours) << "frame " << n;
    }
}

TEST(PictureOutputs, JsonTellsFrameRateAndDuration) {
    struct Case {
        const char* name;
        SoundFormat sound;
        int frames;
        const char* tail;
    };
    // Builds a sound format with two slices, so each case only sets its layout, rate and slice
    // size.
    auto sound = [](SoundLayout layout, std::uint16_t rate, std::uint16_t slice) {
        SoundFormat f;
        f.layout = layout;
        f.sampleRate = rate;
        f.sliceSize = slice;
        f.sliceCount = 2;
        return f;
    };
    // The frame rate is the sample rate over the samples in one slice. 22050 / 1470 = 15, and 4
    // frames last 0.266667 s. In the interleaved case 882 is split between two channels, so 22050
    // / 441 = 50. Without sound the movie runs at 10 a second, so 3 frames last 0.3 s.
    const Case cases[] = {
        {"no sound", {}, 3, "\"frame_rate\": 10, \"duration_seconds\": 0.3}\n"},
        {"15 a second", sound(SoundLayout::Mono16, 22050, 1470), 4,
         "\"frame_rate\": 15, \"duration_seconds\": 0.266667}\n"},
        {"22222 is played as 22050", sound(SoundLayout::Stereo16, 22222, 2205), 5,
         "\"frame_rate\": 10, \"duration_seconds\": 0.5}\n"},
        {"interleaved: two channels share a slice", sound(SoundLayout::Interleaved16, 22050, 882),
         5, "\"frame_rate\": 50, \"duration_seconds\": 0.1}\n"},
        {"a rate that is no whole number", sound(SoundLayout::Mono8, 11025, 1000), 2,
         "\"frame_rate\": 11.025, \"duration_seconds\": 0.181406}\n"},
    };
    for (const Case& c : cases) {
        MovieBuilder b;
        b.SetSize(1, 1);
        if (c.sound.layout != SoundLayout::None)
            b.SetSound(c.sound);
        for (int i = 0; i < c.frames; ++i)
            b.AddFrame({});
        TempFile movie(b.Build());
        const RunResult r = RunExporter("--json " + movie.path());
        ASSERT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        const std::string tail = c.tail;
        ASSERT_GE(r.out.size(), tail.size()) << c.name;
        // Only the end of the JSON is compared, so the fields before the frame rate do not affect
        // this test.
        EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.name << ": " << r.out;
    }
}

TEST(PictureOutputs, CommandLineConventions) {
    struct Case {
        const char* args;
        int exitCode;
        const char* out; // start of standard output
        const char* err; // found in standard error
    };
    // --help and --version win even beside a movie name and exit 0; usage errors exit 2.
    const Case cases[] = {
        {"--help", 0, "usage: orvane-export", ""},
        {"--version", 0, "orvane-export ", ""},
        {"x.vmd --help", 0, "usage: orvane-export", ""},
        {"--version x.vmd", 0, "orvane-export ", ""},
        {"--frobnicate x.vmd", 2, "", "orvane-export: unknown option --frobnicate"},
        {"--png-level 10 --png d x.vmd", 2, "", "--png-level needs a number from 0 to 9"},
        {"--from 5 --to 2 x.vmd", 2, "", "--from 5 is after --to 2"},
        {"--gif", 2, "", "--gif needs a value"},
        {"--info", 2, "", "no movie given"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunExporter(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        // rfind(c.out, 0) == 0 means standard output starts with c.out; an empty expectation
        // always matches.
        EXPECT_EQ(r.out.rfind(c.out, 0), 0u) << c.args << ": " << r.out;
        // An empty expected error is found in any text, so those cases only check the exit code
        // and standard output.
        EXPECT_NE(r.err.find(c.err), std::string::npos) << c.args << ": " << r.err;
    }
}

} // namespace
} // namespace orvane::testing
