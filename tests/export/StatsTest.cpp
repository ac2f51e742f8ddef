// --stats describes each frame's parts as the movie's writer put them in, and
// the cut met while decoding a frame; the cut is also said on standard error.
#include "AudioEncoder.h"
#include "ExportRun.h"
#include "MisleadingMovies.h"
#include "MovieBuilder.h"
#include "TempFile.h"
#include "VideoEncoder.h"

#include "container/VmdLayout.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orvane::testing {
namespace {

// Builds the size field a part's stats entry should carry from its payload length, so the expected
// text follows whatever bytes the encoders produced instead of fixed counts.
std::string Size(const Part& p) {
    return "\"size\": " + std::to_string(p.payload.size());
}

// Five frames cover each kind of part the stats describe: initial, silent and plain audio slices,
// video parts with three methods and LZ modes, an other part, a stay-in-place part, a palette-only
// part and one too short for its palette, whose cut the last checks follow.
TEST(Stats, OneLinePerFrameWithItsParts) {
    SoundFormat sound;
    sound.layout = SoundLayout::Mono8;
    sound.sliceSize = 4;
    sound.sliceCount = 3;
    sound.extraFlags = vmd::kSoundLeadingSlice;
    const Bytes slice = EncodeRaw8Slice(Bytes{1, 2, 3, 4});
    Palette palette{};
    palette[3] = 63;

    Picture before(4, 2), now(4, 2);
    // Cycles the pixels through 0, 1 and 2 so the run methods have something to encode against
    // `before`.
    for (std::size_t i = 0; i < now.pixels.size(); ++i)
        now.pixels[i] = static_cast<std::uint8_t>(i % 3);
    // Rectangles are inclusive: the whole 4 x 2 picture is right 3, bottom 1 in the expected
    // lines, `top` is row 0 alone and `corner` the last two pixels of row 1.
    const Rect whole = Rect::Whole(now);
    const Rect top{0, 0, 3, 0};
    const Rect corner{2, 1, 3, 1};

    // Frame 0: the leading slice and masked slice 1 hold data; masked slice 0 is silent.
    const Part initial = InitialAudioPart(0b01, {slice, slice});
    const Part raw = VideoPart(whole, EncodeVideo(VideoMethod::Raw, now, whole), &palette);
    const Part silent = SilentSlicePart();
    const Part runs =
        VideoPart(top, EncodeVideo(VideoMethod::LineRuns, now, top, &before, LZMode::Plain));
    const Part other = OtherPart(4, {9, 9, 9});
    const Part inPlace = StayInPlacePart(7);
    const Part subRuns = VideoPart(corner, EncodeVideo(VideoMethod::LineRunsWithSubRuns, now,
                                                       corner, &before, LZMode::Extended));
    const Part data = AudioSlicePart(slice);
    // No picture data, only a palette: its stats entry shows method null.
    const Part paletteOnly = VideoPart(whole, {}, &palette);
    // A hand-made entry: a video part flagged as carrying a palette, over the whole picture, with
    // only 10 zero bytes behind it and `sizeFromPayload` set; the stats still list it, with size
    // 10 and method null, and frame 3's issue is the cut it causes.
    std::array<std::uint8_t, 16> shortEntry{};
    shortEntry[vmd::kPartType] = vmd::kPartVideo;
    shortEntry[vmd::kPartRight] = 3;
    shortEntry[vmd::kPartBottom] = 1;
    shortEntry[vmd::kPartFlags] = vmd::kPartFlagPalette;
    Part tooShort = RawPart(shortEntry, Bytes(10, 0));
    tooShort.sizeFromPayload = true;

    MovieBuilder b;
    b.SetSize(4, 2).SetSound(sound);
    b.AddFrame({initial, raw});
    b.AddFrame({silent, runs, other, inPlace, subRuns});
    b.AddFrame({data, paletteOnly});
    b.AddFrame({data, tooShort});
    // Frame 4, audio only, comes after the cut; its line is kept apart as `lastFrame` for the
    // ranged run below.
    b.AddFrame({data});
    TempFile movie(b.Build());

    const std::string statsPath = (movie.dir() / "stats.jsonl").string();
    const RunResult r = RunExporter("--stats " + statsPath + " " + movie.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The note on standard error is exactly one line: program name, movie path, then the cut.
    const std::string cut = "a video part is too short for its palette; it was dropped";
    EXPECT_EQ(r.err, "orvane-export: note: " + movie.path() +
                         ": the movie decoded with cuts: " + cut + "\n");

    // A kind_code 1 slice with one slice and none silent, shared by frames 2, 3 and 4.
    const std::string audioSlice =
        "{\"type\": \"audio\", " + Size(data) +
        ", \"kind\": \"slice\", \"kind_code\": 1, \"slices\": 1, \"silent\": []}";
    const std::string expected =
        "{\"frame\": 0, \"parts\": [{\"type\": \"audio\", " + Size(initial) +
        ", \"kind\": \"initial\", \"kind_code\": 2, \"slices\": 3, \"silent\": [1]}, "
        "{\"type\": \"video\", " +
        Size(raw) +
        ", \"left\": 0, \"top\": 0, \"right\": 3, \"bottom\": 1, "
        "\"method\": 2, \"lz\": \"none\", \"palette\": true}], \"issue\": null}\n"
        "{\"frame\": 1, \"parts\": [{\"type\": \"audio\", " +
        Size(silent) +
        ", \"kind\": \"silent\", \"kind_code\": 3, \"slices\": 1, \"silent\": [0]}, "
        "{\"type\": \"video\", " +
        Size(runs) +
        ", \"left\": 0, \"top\": 0, \"right\": 3, \"bottom\": 0, "
        "\"method\": 1, \"lz\": \"plain\", \"palette\": false}, "
        "{\"type\": \"other\", \"type_code\": 4, " +
        Size(other) +
        "}, "
        "{\"type\": \"in_place\", \"size\": 7}, "
        "{\"type\": \"video\", " +
        Size(subRuns) +
        ", \"left\": 2, \"top\": 1, \"right\": 3, \"bottom\": 1, "
        "\"method\": 3, \"lz\": \"extended\", \"palette\": false}], \"issue\": null}\n"
        "{\"frame\": 2, \"parts\": [" +
        audioSlice + ", {\"type\": \"video\", " + Size(paletteOnly) +
        ", \"left\": 0, \"top\": 0, \"right\": 3, \"bottom\": 1, "
        "\"method\": null, \"lz\": \"none\", \"palette\": true}], \"issue\": null}\n"
        "{\"frame\": 3, \"parts\": [" +
        audioSlice +
        ", {\"type\": \"video\", \"size\": 10, "
        "\"left\": 0, \"top\": 0, \"right\": 3, \"bottom\": 1, "
        "\"method\": null, \"lz\": \"none\", \"palette\": true}], \"issue\": \"" +
        cut + "\"}\n";
    const std::string lastFrame =
        "{\"frame\": 4, \"parts\": [" + audioSlice + "], \"issue\": null}\n";
    const Bytes written = ReadWholeFile(statsPath);
    EXPECT_EQ(std::string(written.begin(), written.end()), expected + lastFrame);

    // A range after the cut: the cut belongs to no frame of it, but the movie
    // still decoded with it.
    const RunResult after = RunExporter("--from 4 --stats " + statsPath + " " + movie.path());
    EXPECT_EQ(after.exitCode, 0);
    EXPECT_NE(after.err.find("decoded with cuts"), std::string::npos) << after.err;
    // The same stats path is reused, so this equality also shows the file is written afresh and
    // holds only frame 4.
    const Bytes range = ReadWholeFile(statsPath);
    EXPECT_EQ(std::string(range.begin(), range.end()), lastFrame);
}

// The "method" of each video part in a --stats file, in order ("null" too).
std::vector<std::string> Methods(const std::string& stats) {
    // Takes the text after each `"method": ` up to the next comma: `"method": 2, "lz"` gives "2",
    // `"method": null, ` gives "null"; without a following comma, substr would take the rest of
    // the text.
    std::vector<std::string> methods;
    const std::string key = "\"method\": ";
    for (std::size_t at = 0; (at = stats.find(key, at)) != std::string::npos;) {
        at += key.size();
        methods.push_back(stats.substr(at, stats.find(',', at) - at));
    }
    return methods;
}

TEST(Stats, DescribeWhatTheDecoderReadOfDamagedMovies) {
    // Each damaged movie must still export with exit code 0, and the methods its stats report, in
    // order, must be those the case lists.
    for (const MisleadingMovie& c : MisleadingMovies()) {
        TempFile movie(c.bytes);
        const std::string statsPath = (movie.dir() / "stats.jsonl").string();
        const RunResult r = RunExporter("--stats " + statsPath + " " + movie.path());
        EXPECT_EQ(r.exitCode, 0) << c.name << ": " << r.err;
        const Bytes written = ReadWholeFile(statsPath);
        EXPECT_EQ(Methods(std::string(written.begin(), written.end())), c.methods) << c.name;
    }
}

} // namespace
} // namespace orvane::testing
