// orvane-export's outputs never harm what is already there: a device is
// written in place, an input is never an output, an interrupted run leaves
// nothing behind, and every output is checked and named the same way.
#include "ExportMovies.h"
#include "ExportRun.h"
#include "MovieBuilder.h"
#include "Spawn.h"
#include "TempFile.h"
#include "VideoEncoder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace orvane {
namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;

// True when some entry's file name begins with `start`: rfind(start, 0) only tries a match at
// position 0.
bool AnyNameStartsWith(const fs::path& dir, const std::string& start) {
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path().filename().string().rfind(start, 0) == 0)
            return true;
    return false;
}

// 64 x 64 frames with mono 8-bit sound: a frame's RGB is 12 KiB, so a pipe
// nobody reads holds the export after a few frames.
Bytes LongSoundMovie(int frames) {
    SoundFormat f;
    f.layout = SoundLayout::Mono8;
    // Each frame carries one 1470-byte slice of mono 8-bit sound beside a raw whole-picture video
    // part.
    f.sliceSize = 1470;
    f.sliceCount = 2;
    MovieBuilder b;
    b.SetSize(64, 64).SetSound(f);
    Picture p(64, 64);
    for (int n = 0; n < frames; ++n) {
        for (std::size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] = static_cast<std::uint8_t>(n + static_cast<int>(i));
        b.AddFrame({AudioSlicePart(Bytes(1470, static_cast<std::uint8_t>(n))),
                    VideoPart(Rect::Whole(p), EncodeVideo(VideoMethod::Raw, p, Rect::Whole(p)))});
    }
    return b.Build();
}

TEST(OutputSafety, ADeviceNodeIsWrittenInPlace) {
    // Making a character device with mknod needs root, so other users skip the test.
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    TempFile movie(EveryMethodMovie());
    const fs::path null = movie.dir() / "null";
    // A character device node named null is made beside the movie, to stand where an output file
    // would go.
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    // Each output that takes a file name is sent to the node. Afterwards the node must still be a
    // character device, and the folder must hold only the movie and the node, so no temporary file
    // or renamed copy was left.
    for (const char* flag : {"--video", "--audio", "--gif", "--stats"}) {
        const RunResult r =
            RunExporter(std::string(flag) + " " + null.string() + " " + movie.path());
        EXPECT_EQ(r.exitCode, 0) << flag << ": " << r.err;
        struct stat st {};
        ASSERT_EQ(::stat(null.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << flag << " replaced the device";
        EXPECT_EQ(Names(movie.dir()), (std::set<std::string>{"movie.vmd", "null"})) << flag;
    }
}

TEST(OutputSafety, AnOutputThatIsTheMovieOrAnotherOutputIsRefusedBeforeAnyWork) {
    TempFile movie(EveryMethodMovie());
    const Bytes before = ReadWholeFile(movie.path());
    const std::string m = movie.path();
    const std::string link = (movie.dir() / "link.vmd").string();
    // The symlink has a different name from the movie, so the exporter must compare the files
    // themselves, not their names.
    fs::create_symlink(m, link);
    const std::string png = (movie.dir() / "frames").string();
    const std::string srt = (movie.dir() / "cues.srt").string();
    // Writes a one-cue SubRip file, which --subtitles then reads as a second input.
    std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n";
    const Bytes srtBefore = ReadWholeFile(srt);
    const std::string srtLink = (movie.dir() / "cues-link.gif").string();
    // The link to the subtitle file carries a .gif name, so its extension does not give away that
    // it is an input.
    fs::create_symlink(srt, srtLink);
    const struct {
        std::string args;
        std::string line;
    } cases[] = {
        // The subtitle file is an input as much as the movie.
        {"--subtitles " + srt + " --gif " + srt + " " + m,
         m + ": " + srt + ": is an input too; it would be overwritten"},
        {"--subtitles " + srt + " --png " + png + " --gif " + srtLink + " " + m,
         m + ": " + srtLink + ": is the same file as the input " + srt +
             "; it would be overwritten"},
        // The shell mistake --audio *.vmd.
        {"--audio " + m + " " + m, m + ": " + m + ": is an input too; it would be overwritten"},
        {"--gif " + link + " --png " + png + " " + m,
         m + ": " + link + ": is the same file as the input " + m + "; it would be overwritten"},
        {"--png " + png + " --stats x.jsonl --gif x.jsonl " + m,
         m + ": x.jsonl: named by both --gif and --stats"},
    };
    // Every case must exit 1 with a single line naming the offending output. Both inputs must be
    // byte for byte unchanged, and the PNG folder must not exist, showing that the check came
    // before any output was begun.
    for (const auto& c : cases) {
        const RunResult r = RunExporter(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args;
        // The whole of standard error is compared, so it must be exactly one line: the program
        // name, the movie path, then the reason.
        EXPECT_EQ(r.err, "orvane-export: " + c.line + "\n");
        EXPECT_EQ(ReadWholeFile(m), before);
        EXPECT_EQ(ReadWholeFile(srt), srtBefore);
        EXPECT_FALSE(fs::exists(png)) << "work started: " << c.args;
    }
}

TEST(OutputSafety, EveryOutputNeedsItsFolderAndSaysSoTheSameWayBeforeAnyWork) {
    TempFile movie(EveryMethodMovie());
    const fs::path missing = movie.dir() / "missing";
    const std::string png = (movie.dir() / "frames").string();
    for (const char* flag : {"--video", "--audio", "--png", "--gif", "--stats"}) {
        const std::string out = (missing / "out").string();
        // The PNG frames come first: they must not be made when another output fails.
        const std::string args = std::string(flag) == "--png"
                                     ? "--png " + out + " " + movie.path()
                                     : "--png " + png + " " + flag + " " + out + " " + movie.path();
        // Whichever output points into the missing folder, the run fails the same way: exit 1, and
        // one line naming that output with the system's error text. Only the movie is left, so the
        // PNG frames listed first were never made.
        const RunResult r = RunExporter(args);
        EXPECT_EQ(r.exitCode, 1) << flag;
        EXPECT_EQ(r.err, "orvane-export: " + movie.path() + ": " + out +
                             ": cannot be written: No such file or directory\n");
        EXPECT_EQ(Names(movie.dir()), (std::set<std::string>{"movie.vmd"})) << flag;
    }
}

TEST(OutputSafety, LongestLegalNamesAreWritten) {
    TempFile movie(EveryMethodMovie());
    for (const char* flag : {"--video", "--audio", "--gif", "--stats"}) {
        // The output name is 255 bytes long. After each run the folder must hold exactly that name
        // and the movie, so the file was written under its full name with nothing else left.
        const fs::path out = movie.dir() / std::string(255, 'n');
        const RunResult r =
            RunExporter(std::string(flag) + " " + out.string() + " " + movie.path());
        EXPECT_EQ(r.exitCode, 0) << flag << ": " << r.err;
        EXPECT_EQ(Names(movie.dir()), (std::set<std::string>{"movie.vmd", std::string(255, 'n')}));
        fs::remove(out);
    }
}

TEST(OutputSafety, AnInterruptedExportLeavesNothingAndEndsWith128PlusTheSignal) {
    TempFile movie(LongSoundMovie(200));
    const fs::path out = movie.dir() / "out";
    fs::create_directory(out);
    // Raw frames into a pipe that is never read: the export stops there with
    // every other output begun.
    const fs::path fifo = out / "frames.pipe";
    // A FIFO inside the output folder serves as the raw video output.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // On a FIFO, an open for writing waits until a reader exists. This non-blocking reader
        // lets the exporter's open succeed, but nothing ever reads, so once the pipe's buffer
        // fills the exporter blocks on its next video write.
        const int held = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(held, 0);
        Spawned exporter({ExporterProgram(), "--video", fifo.string(), "--audio",
                          (out / "s.wav").string(), "--png", (out / "png").string(), "--gif",
                          (out / "g.gif").string(), "--stats", (out / "s.jsonl").string(),
                          movie.path()});
        // Waits until the WAV, GIF and stats outputs each have a hidden temporary name (dot,
        // output name, dot) and the first PNG frame exists, so every kind of output is partly
        // written when the signal arrives.
        const bool writing = WaitUntil([&] {
            return AnyNameStartsWith(out, ".s.wav.") && AnyNameStartsWith(out, ".g.gif.") &&
                   AnyNameStartsWith(out, ".s.jsonl.") &&
                   fs::exists(out / "png" / "frame_00000.png");
        });
        ASSERT_TRUE(writing) << exporter.Err();
        exporter.Signal(signal);
        // The exit status is 128 plus the signal number; SIGINT, which is 2, gives 130.
        EXPECT_EQ(exporter.Wait(), 128 + signal) << exporter.Err();
        ::close(held);
        // Only the FIFO survives: the temporary files are gone and the PNG folder with its frames
        // was removed too. A fresh reader is opened for each signal.
        EXPECT_EQ(Names(out), (std::set<std::string>{"frames.pipe"})) << "signal " << signal;
    }
}

TEST(OutputSafety, TextAndEveryFileOutputGoToStandardOutput) {
    TempFile movie(EveryMethodMovie());
    const std::string dir = movie.dir().string();
    for (const char* flag : {"--video", "--audio", "--gif", "--stats"}) {
        const fs::path file = movie.dir() / "file";
        // The output written to an ordinary file is the reference that the piped run must match.
        const RunResult toFile =
            RunExporter(std::string(flag) + " " + file.string() + " " + movie.path());
        ASSERT_EQ(toFile.exitCode, 0) << toFile.err;
        // Piping through cat makes standard output a pipe, which cannot be seeked back to patch a
        // header.
        const RunResult piped = RunCommand(std::string(ExporterProgram()) + " " + flag + " - " +
                                           movie.path() + " | cat");
        EXPECT_EQ(piped.exitCode, 0) << flag << ": " << piped.err;
        Bytes expected = ReadWholeFile(file.string());
        if (std::string(flag) == "--audio") {
            // Into a pipe the sizes cannot be filled in afterwards: "until the end".
            for (std::size_t at : {4u, 40u})
                for (std::size_t i = 0; i < 4; ++i)
                    expected[at + i] = 0xFF;
        }
        EXPECT_EQ(piped.out, std::string(expected.begin(), expected.end())) << flag;
        fs::remove(file);
    }
}

TEST(OutputSafety, AFullStandardOutputFailsForTextAsForFiles) {
    TempFile movie(EveryMethodMovie());
    // Text outputs and file outputs alike must notice that standard output is full.
    for (const char* args : {"--info", "--json", "--stats -", "--video -"}) {
        // On Linux, every write to /dev/full fails with ENOSPC, so the error appears on the first
        // write.
        const RunResult r = RunExporter(std::string(args) + " " + movie.path() + " > /dev/full");
        EXPECT_EQ(r.exitCode, 1) << args;
        EXPECT_NE(r.err.find("standard output: cannot be written: No space left on device"),
                  std::string::npos)
            << args << ": " << r.err;
    }
}

TEST(OutputSafety, UsageErrorsAreOneLineAndPointToTheHelp) {
    // Expected whenever the command line names no output, even if it gives a movie and shaping
    // options.
    const std::string kNoOutput = "nothing to write: name an output (--info, --json, --video, "
                                  "--audio, --png, --gif, --stats, --webm or --webp)";
    TempFile movie(EveryMethodMovie());
    const std::string m = movie.path();
    const struct {
        std::string args;
        std::string why;
    } cases[] = {
        {"--bogus " + m, "unknown option --bogus"},
        {"--gif", "--gif needs a value"},
        {"", "no movie given"},
        // Options that only shape an output are not one.
        {m, kNoOutput},
        {"--png-level 3 --scale 2 --from 1 " + m + " " + m, kNoOutput},
        {"--png - " + m, "--png names a folder; it cannot write to standard output"},
        {"--json --stats - " + m, "--json and --stats - would both write to standard output"},
        {"--gif - " + m + " " + m, "--gif - writes one movie; a batch needs a folder"},
    };
    // Usage errors exit 2, not 1. Standard error must be exactly the reason line followed by the
    // pointer to --help.
    for (const auto& c : cases) {
        const RunResult r = RunExporter(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_EQ(r.err, "orvane-export: " + c.why +
                             "\nTry 'orvane-export --help' for more information.\n");
    }
}

TEST(OutputSafety, NamesShowTheirControlCharactersEscaped) {
    // The movie's file name contains terminal escape sequences. Its contents make the run fail, so
    // the name is printed in an error.
    TempFile movie(Bytes(900, 7), "\x1b[31mred\x1b[0m.vmd");
    // The path is single-quoted so that its brackets and escapes reach the exporter as one
    // argument.
    const RunResult r = RunExporter("--json '" + movie.path() + "'");
    EXPECT_EQ(r.exitCode, 1);
    // No raw ESC byte may reach standard error; each one must appear as the four characters \x1b.
    EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("\\x1b[31mred\\x1b[0m.vmd"), std::string::npos) << r.err;
}

} // namespace
} // namespace orvane
