// --from/--to: every output of a range is the same part of the whole export.
#include "ExportMovies.h"
#include "ExportRun.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace orvane::testing {
namespace {

constexpr std::size_t kFrameBytes = kEveryMethodWidth * kEveryMethodHeight * 3;

std::string Slurp(const std::filesystem::path& p) {
    const Bytes b = ReadWholeFile(p.string());
    return {b.begin(), b.end()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

TEST(Ranges, EveryOutputIsThatPartOfTheWholeExport) {
    TempFile movie(EveryMethodMovie());
    const auto all = movie.dir() / "all";
    const std::string outputs = " --png {}/png --gif {}/m.gif --stats {}/m.jsonl --audio {}/m.wav "
                                "--video {}/m.rgb ";
    auto args = [&](const std::filesystem::path& dir) {
        std::string a = outputs;
        for (std::size_t at; (at = a.find("{}")) != std::string::npos;)
            a.replace(at, 2, dir.string());
        return a;
    };
    std::filesystem::create_directories(all);
    const RunResult whole = RunExporter(args(all) + movie.path());
    ASSERT_EQ(whole.exitCode, 0) << whole.err;
    const std::string wholeVideo = Slurp(all / "m.rgb");
    const std::string wholeWav = Slurp(all / "m.wav");
    const std::vector<std::string> wholeStats = Lines(Slurp(all / "m.jsonl"));
    const DecodedGif wholeGif = ReadGif((all / "m.gif").string());
    ASSERT_EQ(wholeStats.size(), kEveryMethodFrames);
    ASSERT_EQ(wholeGif.frames.size(), kEveryMethodFrames);

    struct Case {
        const char* options;
        std::uint32_t first, last;
        // The sound a seek to the range's first frame plays up to the end of
        // its last, as hand-overs of the whole export: frame 0 hands over two
        // slices and each later frame one, and while frame n is shown
        // hand-over n plays, so a seek to n > 0 starts with the one made
        // before frame n that is still queued.
        std::uint32_t firstHandOver, handOvers;
    };
    const Case cases[] = {
        {"--from 2 --to 4", 2, 4, 2, 4},   {"--from 0 --to 0", 0, 0, 0, 2},
        {"--from 5", 5, 6, 5, 3},          {"--to 1", 0, 1, 0, 3},
        {"--from 6 --to 600", 6, 6, 6, 2}, // --to past the end stops at the last frame
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const auto dir = movie.dir() / ("range" + std::to_string(index++));
        std::filesystem::create_directories(dir);
        const RunResult r = RunExporter(std::string(c.options) + args(dir) + movie.path());
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const std::uint32_t count = c.last - c.first + 1;

        EXPECT_EQ(Slurp(dir / "m.rgb"),
                  wholeVideo.substr(c.first * kFrameBytes, count * kFrameBytes));

        const std::string wav = Slurp(dir / "m.wav");
        ASSERT_GE(wav.size(), 44u);
        EXPECT_EQ(wav.substr(44), wholeWav.substr(44 + c.firstHandOver * kEveryMethodSlotBytes,
                                                  c.handOvers * kEveryMethodSlotBytes));

        const std::vector<std::string> stats = Lines(Slurp(dir / "m.jsonl"));
        EXPECT_EQ(stats, std::vector<std::string>(wholeStats.begin() + c.first,
                                                  wholeStats.begin() + c.last + 1));

        std::size_t pngs = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir / "png")) {
            ++pngs;
            const int n = std::stoi(e.path().stem().string().substr(6));
            EXPECT_GE(n, static_cast<int>(c.first));
            EXPECT_LE(n, static_cast<int>(c.last));
            EXPECT_EQ(Slurp(e.path()), Slurp(all / "png" / e.path().filename()));
        }
        EXPECT_EQ(pngs, count);

        // The range's GIF starts with a whole frame; each frame shows what the
        // whole GIF shows there, for as long.
        const DecodedGif gif = ReadGif((dir / "m.gif").string());
        ASSERT_EQ(gif.frames.size(), count);
        EXPECT_EQ(gif.frames[0].width, static_cast<int>(kEveryMethodWidth));
        for (std::uint32_t i = 0; i < count; ++i) {
            EXPECT_EQ(gif.frames[i].canvas, wholeGif.frames[c.first + i].canvas) << i;
            EXPECT_EQ(gif.frames[i].delay, wholeGif.frames[c.first + i].delay) << i;
        }
    }
}

TEST(Ranges, StartPastTheEndIsRefusedAndWritesNothing) {
    TempFile movie(EveryMethodMovie());
    const auto gif = movie.dir() / "m.gif";
    const auto png = movie.dir() / "png";
    const RunResult r = RunExporter("--from 7 --gif " + gif.string() + " --png " + png.string() +
                                    " " + movie.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("--from 7 is past the last frame (the movie has 7 frames"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(gif));
    EXPECT_FALSE(std::filesystem::exists(png));
}

} // namespace
} // namespace orvane::testing
