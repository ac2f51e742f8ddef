// Several movies and folders in one call: each movie's outputs named after it
// and the same as exporting it alone; a movie that fails gets one line, leaves
// nothing behind, and makes the exit code 1 while the others are exported.
#include "AudioEncoder.h"
#include "ExportMovies.h"
#include "ExportRun.h"
#include "MovieBuilder.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Its last frame's sound slice is cut: the export fails after writing frames.
Bytes CutMidway() {
    SoundFormat sound;
    sound.layout = SoundLayout::Mono8;
    sound.sliceSize = 4;
    sound.sliceCount = 2;
    MovieBuilder b;
    b.SetSize(4, 2).SetSound(sound);
    Picture p(4, 2, 3);
    for (int f = 0; f < 3; ++f)
        b.AddFrame({VideoPart(Rect::Whole(p), EncodeVideo(VideoMethod::Raw, p, Rect::Whole(p))),
                    AudioSlicePart(EncodeRaw8Slice(Bytes{1, 2, 3, 4}))});
    Bytes bytes = b.Build();
    bytes.pop_back();
    return bytes;
}

TEST(Batch, FailedMoviesAmongGoodOnes) {
    TempFile scratch({});
    const fs::path in = scratch.dir() / "cutscenes";
    const fs::path out = scratch.dir() / "out";
    WriteWholeFileAt(in / "a.vmd", PlainMovie(3, 1));
    WriteWholeFileAt(in / "b.VMD", PlainMovie(2, 50));
    WriteWholeFileAt(in / "broken.vmd", CutMidway());
    WriteWholeFileAt(in / "junk.vmd", Bytes(900, 7));
    WriteWholeFileAt(in / "notes.txt", Bytes{'h', 'i'});
    const fs::path single = scratch.dir() / "elsewhere" / "c.vmd";
    WriteWholeFileAt(single, PlainMovie(4, 100));
    fs::create_directory(out); // a batch makes its output folders, not the folders above them

    const std::string outputs = "--png " + (out / "png").string() + " --gif " +
                                (out / "gif").string() + " --stats " + (out / "stats").string();
    const RunResult r =
        RunExporter("--json " + outputs + " " + in.string() + " " + single.string());
    EXPECT_EQ(r.exitCode, 1);
    const std::string broken = (in / "broken.vmd").string();
    const std::string junk = (in / "junk.vmd").string();
    EXPECT_EQ(r.err, "orvane-export: " + broken +
                         ": the file ends before frame 2's data; frames 0 to 1 "
                         "decoded: --to 1 exports them\n" +
                         "orvane-export: " + junk +
                         ": not a VMD movie (header size 1799, expected 814)\n");

    // The text of each movie that could be read, in the order given.
    std::vector<std::string> files;
    for (std::size_t at = 0; (at = r.out.find("{\"file\": \"", at)) != std::string::npos;) {
        at += 10;
        files.push_back(r.out.substr(at, r.out.find('"', at) - at));
    }
    EXPECT_EQ(files, (std::vector<std::string>{(in / "a.vmd").string(), (in / "b.VMD").string(),
                                               broken, single.string()}));

    // Nothing of the failed movies, not even a temporary file.
    EXPECT_EQ(Names(out / "gif"), (std::set<std::string>{"a.gif", "b.gif", "c.gif"}));
    EXPECT_EQ(Names(out / "stats"), (std::set<std::string>{"a.jsonl", "b.jsonl", "c.jsonl"}));
    EXPECT_EQ(Names(out / "png"), (std::set<std::string>{"a", "b", "c"}));

    // Each movie's outputs are those of exporting it alone.
    struct Movie {
        fs::path path;
        const char* name;
        int frames;
    };
    for (const Movie& m :
         {Movie{in / "a.vmd", "a", 3}, Movie{in / "b.VMD", "b", 2}, Movie{single, "c", 4}}) {
        const fs::path alone = scratch.dir() / "alone" / m.name;
        fs::create_directories(alone);
        ASSERT_EQ(RunExporter("--png " + (alone / "png").string() + " --gif " +
                              (alone / "m.gif").string() + " --stats " +
                              (alone / "m.jsonl").string() + " " + m.path.string())
                      .exitCode,
                  0);
        EXPECT_EQ(ReadWholeFile((out / "gif" / (std::string(m.name) + ".gif")).string()),
                  ReadWholeFile((alone / "m.gif").string()))
            << m.name;
        EXPECT_EQ(ReadWholeFile((out / "stats" / (std::string(m.name) + ".jsonl")).string()),
                  ReadWholeFile((alone / "m.jsonl").string()))
            << m.name;
        EXPECT_EQ(Names(out / "png" / m.name), Names(alone / "png")) << m.name;
        EXPECT_EQ(Names(alone / "png").size(), static_cast<std::size_t>(m.frames)) << m.name;
    }
}

TEST(Batch, ExitCodes) {
    TempFile scratch({});
    const fs::path good = scratch.dir() / "good";
    WriteWholeFileAt(good / "x.vmd", PlainMovie(2));
    WriteWholeFileAt(good / "y.vmd", PlainMovie(2, 9));
    fs::create_directories(scratch.dir() / "empty");
    WriteWholeFileAt(scratch.dir() / "other" / "x.vmd", PlainMovie(1));
    const std::string gif = " --gif " + (scratch.dir() / "gif").string() + " ";
    struct Case {
        std::string args;
        int exitCode;
        std::string err;
    };
    const std::vector<Case> cases = {
        {gif + good.string(), 0, ""},
        {"--info " + good.string() + " " + (good / "x.vmd").string(), 0, ""},
        {gif + (scratch.dir() / "empty").string() + " " + good.string(), 1,
         "orvane-export: " + (scratch.dir() / "empty").string() +
             ": the folder holds no .vmd movie\n"},
        {gif + good.string() + " " + (scratch.dir() / "other" / "x.vmd").string(), 1,
         "orvane-export: " + (scratch.dir() / "other" / "x.vmd").string() +
             ": its outputs would have the same names as those of " + (good / "x.vmd").string() +
             "\n"},
        {"--video - " + good.string(), 2, "orvane-export: --video - writes one movie"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunExporter(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.err;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args;
    }
}

// On a terminal, standard error shows each movie's progress; elsewhere (as in
// the tests above) nothing but the lines about failures.
TEST(Batch, ProgressOnATerminal) {
    if (std::system("command -v script > /dev/null 2>&1") != 0) {
        // A missing tool, not a fact of the data: where every tool must be
        // there (the full test run in CI), that is a failure.
        if (std::getenv("ORVANE_REQUIRE_TOOLS") != nullptr)
            FAIL() << "no script(1) to give the exporter a terminal";
        GTEST_SKIP() << "no script(1) to give the exporter a terminal";
    }
    TempFile scratch({});
    const fs::path in = scratch.dir() / "in";
    WriteWholeFileAt(in / "first.vmd", PlainMovie(3));
    WriteWholeFileAt(in / "second.vmd", PlainMovie(2, 7));
    const std::string exporter = std::string(ExporterProgram()) + " --gif " +
                                 (scratch.dir() / "gif").string() + " " + in.string();
    const RunResult r = RunCommand("script -qec '" + exporter + "' /dev/null");
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("first.vmd [####################] 3/3"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("second.vmd [####################] 2/2"), std::string::npos) << r.out;
}

} // namespace
} // namespace orvane::testing
