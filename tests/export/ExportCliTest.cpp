// orvane-export as a user runs it: its outputs and its one-line errors.
#include "ExportRun.h"
#include "MovieBuilder.h"
#include "Spawn.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <future>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace orvane {
namespace {

using namespace orvane::testing;

// A two-frame, 2×1, mono 16-bit movie whose slices hold three samples; the exporter reports its
// stored rate 22222 as 22050.
Bytes SoundMovie() {
    SoundFormat f;
    f.layout = SoundLayout::Mono16;
    f.sampleRate = 22222;
    f.sliceSize = 3;
    f.sliceCount = 2;
    MovieBuilder b;
    b.SetSize(2, 1).SetSound(f);
    b.AddFrame({AudioSlicePart({0x10, 0x00, 0x01, 0x81}), VideoPart({0, 0, 1, 0}, {0x02, 1, 2})});
    // The second frame carries sound only and no picture update.
    b.AddFrame({AudioSlicePart({0x20, 0x00, 0x02, 0x82})});
    return b.Build();
}

TEST(ExportCli, InfoAndJsonDescribeTheMovie) {
    TempFile movie(SoundMovie());
    const RunResult r = RunExporter("--info --json " + movie.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The frame rate and duration follow from the slices: 22050 / 3 = 7350 frames per second, and
    // 2 / 7350 ≈ 0.000272 s.
    EXPECT_EQ(
        r.out,
        "Video Information\nResolution : 2x1\nFrames      : 2\n\nSound Information\n"
        "22050Hz, 16 bit(s), 1 ch.\n"
        "{\"width\": 2, \"height\": 1, \"frame_count\": 2, \"has_sound\": true, "
        "\"sample_rate\": 22050, \"bits_per_sample\": 16, \"channels\": 1, \"slice_size\": 3, "
        "\"slice_count\": 2, \"frame_rate\": 7350, \"duration_seconds\": 0.000272}\n");
}

TEST(ExportCli, VideoAndAudioStreams) {
    TempFile movie(SoundMovie());
    const std::string wav = (movie.dir() / "out.wav").string();
    const RunResult r = RunExporter("--video - --audio " + wav + " " + movie.path());
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // Two frames of 2 x 1 pixels, colours 1 and 2 of an all-zero palette.
    EXPECT_EQ(r.out, std::string(12, '\0'));
    const Bytes w = ReadWholeFile(wav);
    // A 44-byte WAV header followed by 2 frames × 3 samples × 2 bytes = 12 bytes of PCM.
    ASSERT_EQ(w.size(), 44u + 12u);
    EXPECT_EQ(std::string(w.begin(), w.begin() + 4), "RIFF");
    // Offset 24 of a canonical WAV header holds the little-endian sample rate; its two low bytes
    // are enough for 22050.
    EXPECT_EQ(w[24] | w[25] << 8, 22050);
    const Bytes pcm(w.begin() + 44, w.end());
    EXPECT_EQ(pcm, (Bytes{0x10, 0, 0x18, 0, 0x10, 0, 0x20, 0, 0x30, 0, 0x20, 0}));
}

TEST(ExportCli, ErrorsNameTheFileAndTheReason) {
    const Bytes good = SoundMovie();
    struct Case {
        const char* name;
        Bytes bytes;
        const char* reason;
    };
    Bytes notMovie = good;
    // Altering the first byte alone is enough for the file to be rejected as a movie.
    notMovie[0] = 0x2D;
    const std::vector<Case> cases = {
        {"not a movie", notMovie, "not a VMD movie"},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 100),
         "the file is too short to hold a movie header"},
        {"cut inside a slice", Bytes(good.begin(), good.end() - 1),
         "the file ends before frame 1's data"},
        {"empty file", {}, "the file is too short to hold a movie header"},
    };
    for (const auto& c : cases) {
        TempFile movie(c.bytes);
        const RunResult r = RunExporter("--video - " + movie.path());
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // rfind from position 0 matches only at the start, so the message must begin with the
        // program, the file and a colon.
        EXPECT_EQ(r.err.rfind("orvane-export: " + movie.path() + ": ", 0), 0u)
            << c.name << ": " << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << c.name << ": " << r.err;
        // Exactly one newline, so each failure is reported on a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name;
    }
}

TEST(ExportCli, FilesThatAreNotMoviesOrCannotBeWrittenSayWhy) {
    TempFile scratch(SoundMovie());
    const auto fifo = scratch.dir() / "fifo.vmd";
    // A named pipe with a movie's name can be opened, yet the exporter must refuse it because it
    // is not a regular file.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = scratch.dir() / "folder";
    std::filesystem::create_directory(folder);
    const std::string movie = scratch.path();
    const struct {
        std::string args;
        std::string line;
    } cases[] = {
        {"--info " + (scratch.dir() / "missing.vmd").string(),
         (scratch.dir() / "missing.vmd").string() +
             ": the file cannot be opened: No such file or directory"},
        {"--info " + fifo.string(),
         fifo.string() + ": the file cannot be opened: it is a FIFO, not a regular file"},
        {"--video " + (folder / "no" / "out.rgb").string() + " " + movie,
         movie + ": " + (folder / "no" / "out.rgb").string() +
             ": cannot be written: No such file or directory"},
        {"--audio " + folder.string() + " " + movie,
         movie + ": " + folder.string() + ": cannot be written: Is a directory"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunExporter(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args;
        EXPECT_EQ(r.err, "orvane-export: " + c.line + "\n");
    }
}

TEST(ExportCli, ADeviceOrAPipeIsWrittenToAndNeverReplaced) {
    // A FIFO stands for /dev/null, /dev/stdout or a pipe into another program.
    TempFile movie(SoundMovie());
    const auto fifo = movie.dir() / "frames.pipe";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Opening a FIFO for writing blocks until a reader opens it, so the reader runs on its own
    // thread before the exporter starts.
    auto reader = std::async(std::launch::async, [&] { return ReadWholeFile(fifo.string()); });
    const RunResult r = RunExporter("--video " + fifo.string() + " " + movie.path());
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(reader.get().size(), 2u * 1 * 3 * 2) << "two frames of 2x1 RGB";
    // The exporter wrote into the pipe instead of replacing it with a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST(ExportCli, AFailedExportLeavesNoOutputBehind) {
    // The movie ends inside frame 1's sound: frame 0 has already gone to
    // every output when the error comes.
    const Bytes good = SoundMovie();
    TempFile movie(Bytes(good.begin(), good.end() - 1));
    const auto out = movie.dir() / "out";
    std::filesystem::create_directory(out);
    const RunResult r =
        RunExporter("--video " + (out / "v.rgb").string() + " --audio " + (out / "a.wav").string() +
                    " --png " + (out / "png").string() + " " + movie.path());
    EXPECT_EQ(r.exitCode, 1) << r.err;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(out))
        if (!entry.is_directory())
            left.push_back(entry.path().string());
    // gtest builds the message only when the expectation fails, so left[0] is read only when left
    // holds an entry.
    EXPECT_TRUE(left.empty()) << left.size() << " files left, the first " << left[0];
}

TEST(ExportCli, SilentMovieWritesNoAudioAndSaysSo) {
    MovieBuilder b;
    b.SetSize(1, 1).AddFrame({VideoPart({0, 0, 0, 0}, {0x02, 5})});
    TempFile movie(b.Build());
    const std::string wav = (movie.dir() / "out.wav").string();
    const RunResult r = RunExporter("--audio " + wav + " " + movie.path());
    EXPECT_EQ(r.exitCode, 0);
    // A note, told apart from an error line.
    EXPECT_EQ(r.err, "orvane-export: note: " + movie.path() +
                         ": the movie has no sound; no audio written\n");
    // The note leaves the exit code at 0, and no empty WAV file is created.
    EXPECT_FALSE(std::filesystem::exists(wav));
}

// Binary data sent to a terminal is refused before any work, with the reason
// and the usage exit code; text outputs still go to it.
TEST(ExportCli, BinaryOutputToATerminalIsRefused) {
    TempFile movie(SoundMovie());
    const struct {
        const char* flag;
        bool binary;
    } cases[] = {
        {"--video", true}, {"--gif", true},  {"--audio", true},
        {"--webm", true},  {"--webp", true}, {"--stats", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flag);
        // "-" sends the chosen output to standard output, which RunOnTerminal connects to a
        // terminal.
        const TerminalRun r = RunOnTerminal({ExporterProgram(), c.flag, "-", movie.path()});
        if (!c.binary) {
            EXPECT_EQ(r.exitCode, 0) << r.err;
            // --stats writes text, so it reaches the terminal, beginning with frame 0's record.
            EXPECT_EQ(r.terminal.substr(0, 11), "{\"frame\": 0") << r.terminal;
            continue;
        }
        // Exit code 2 and an empty terminal show that the refusal comes before anything is
        // written.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, std::string("orvane-export: ") + c.flag +
                             " - would write binary data to the terminal; send it to a file or "
                             "a pipe\nTry 'orvane-export --help' for more information.\n");
        EXPECT_EQ(r.terminal, "");
    }
}

} // namespace
} // namespace orvane
