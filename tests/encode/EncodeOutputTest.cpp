// Where orvane-encode and orvane-mkdemo write: through the one writer, which
// never replaces a device, never overwrites an input, checks the output before
// any work and leaves nothing behind when the run is interrupted.
#include "Bytes.h"
#include "Spawn.h"
#include "TempFile.h"
#include "WavWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <set>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// The exit status of a shell command and everything it wrote to stderr.
struct ShellRun {
    int exitCode;
    std::string err;
};

// std::system runs the command through the shell with stderr sent to a scratch file. The file is
// read back and removed before returning, so the later checks of the folder's names never see it.
ShellRun RunShell(const std::string& command, const fs::path& scratch) {
    const fs::path errPath = scratch / ".stderr";
    const int status = std::system((command + " 2>" + errPath.string()).c_str());
    const Bytes err = ReadWholeFile(errPath.string());
    fs::remove(errPath);
    // A command ended by a signal has no exit code and is reported as -1.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(err.begin(), err.end())};
}

// Writes an 8x4 RGB picture in one grey with libpng's simplified API. A row stride of 0 means
// packed rows, and a zero return means failure.
void WriteGreyPng(const fs::path& path, std::uint8_t grey) {
    const Bytes rgb(8 * 4 * 3, grey);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 8;
    png.height = 4;
    png.format = PNG_FORMAT_RGB;
    ASSERT_NE(png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr), 0);
}

// One tenth of a second of silence: 2205 mono 8-bit samples of 128 at 22050 Hz, where 128 is the
// middle of the unsigned range.
void WriteShortWav(const fs::path& path) {
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path.string(), 1, 22050, 8));
    const Bytes samples(2205, 128);
    ASSERT_TRUE(wav.Write(samples.data(), samples.size()));
    ASSERT_TRUE(wav.Finish());
}

// The build supplies the paths of both programs under test.
const std::string kEncoder = ORVANE_ENCODE_BIN;
const std::string kMkdemo = ORVANE_MKDEMO_BIN;

// Each program is given a character device as its output. It must succeed, leave the node a
// character device and leave no temporary file beside it.
TEST(EncodeOutput, ADeviceNodeIsWrittenInPlaceByEveryProgram) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "making a device node needs root";
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    WriteGreyPng(dir / "a.png", 10);
    const fs::path null = dir / "null";
    ASSERT_EQ(::mknod(null.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
    for (const std::string& command :
         {kEncoder + " " + (dir / "a.png").string() + " -o " + null.string(),
          kMkdemo + " " + null.string()}) {
        const ShellRun r = RunShell(command, dir);
        EXPECT_EQ(r.exitCode, 0) << command << ": " << r.err;
        struct stat st {};
        ASSERT_EQ(::stat(null.c_str(), &st), 0);
        EXPECT_TRUE(S_ISCHR(st.st_mode)) << command << " replaced the device";
        // The exact set of names shows no temporary file or replacement was left in the folder.
        EXPECT_EQ(Names(dir), (std::set<std::string>{"a.png", "null", "unused"}));
    }
}

// Each case must fail with exit 1 and exactly one stderr line, and every input must stay byte for
// byte as it was after each attempt.
TEST(EncodeOutput, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    WriteGreyPng(dir / "same.png", 10);
    WriteGreyPng(dir / "other.png", 20);
    WriteShortWav(dir / "same.wav");
    fs::create_directory(dir / "frames");
    WriteGreyPng(dir / "frames" / "f1.png", 30);
    // link.vmd points at same.wav, so an output written through it would land on an input. That
    // case gets the "same file as the input" message instead of "is an input too".
    fs::create_symlink(dir / "same.wav", dir / "link.vmd");
    const std::string png = (dir / "same.png").string();
    const std::string wav = (dir / "same.wav").string();
    // With --like, every input counts too: the original, the subtitles, the
    // sound and each picture file of a folder, also through a link.
    const std::string original = (dir / "original.vmd").string();
    // The demo maker writes the movie that --like copies; its stdout is discarded.
    ASSERT_EQ(std::system((kMkdemo + " " + original + " > /dev/null").c_str()), 0);
    const std::string srt = (dir / "cues.srt").string();
    std::ofstream(srt) << "1\n00:00:00,000 --> 00:00:01,000\nHello\n\n";
    fs::create_symlink(srt, dir / "cues-link.srt");
    fs::create_symlink(original, dir / "original-link.vmd");
    const std::string like = " --like " + original;
    const struct {
        std::string args;
        std::string line;
    } cases[] = {
        {png + " --audio " + wav + " -o " + png,
         png + ": is an input too; it would be overwritten"},
        {(dir / "other.png").string() + " --audio " + wav + " -o " + wav,
         wav + ": is an input too; it would be overwritten"},
        {(dir / "frames").string() + " -o " + (dir / "frames" / "f1.png").string(),
         (dir / "frames" / "f1.png").string() + ": is an input too; it would be overwritten"},
        {png + " --audio " + wav + " -o " + (dir / "link.vmd").string(),
         (dir / "link.vmd").string() + ": is the same file as the input " + wav +
             "; it would be overwritten"},
        {like + " --subtitles " + srt + " -o " + srt,
         srt + ": is an input too; it would be overwritten"},
        {like + " --subtitles " + srt + " -o " + (dir / "cues-link.srt").string(),
         (dir / "cues-link.srt").string() + ": is the same file as the input " + srt +
             "; it would be overwritten"},
        {like + " --subtitles " + srt + " -o " + (dir / "original-link.vmd").string(),
         (dir / "original-link.vmd").string() + ": is the same file as the input " + original +
             "; it would be overwritten"},
        {like + " --audio " + wav + " -o " + wav,
         wav + ": is an input too; it would be overwritten"},
        {like + " " + (dir / "frames").string() + " -o " + (dir / "frames" / "f1.png").string(),
         (dir / "frames" / "f1.png").string() + ": is an input too; it would be overwritten"},
    };
    // The inputs are read before any case runs, so every case is compared with the same starting
    // bytes.
    const Bytes pngBefore = ReadWholeFile(png);
    const Bytes wavBefore = ReadWholeFile(wav);
    const Bytes srtBefore = ReadWholeFile(srt);
    const Bytes originalBefore = ReadWholeFile(original);
    const Bytes frameBefore = ReadWholeFile((dir / "frames" / "f1.png").string());
    for (const auto& c : cases) {
        const ShellRun r = RunShell(kEncoder + " " + c.args, dir);
        EXPECT_EQ(r.exitCode, 1) << c.args;
        EXPECT_EQ(r.err, "orvane-encode: " + c.line + "\n");
        EXPECT_EQ(ReadWholeFile(png), pngBefore);
        EXPECT_EQ(ReadWholeFile(wav), wavBefore);
        EXPECT_EQ(ReadWholeFile(srt), srtBefore);
        EXPECT_EQ(ReadWholeFile(original), originalBefore);
        EXPECT_EQ(ReadWholeFile((dir / "frames" / "f1.png").string()), frameBefore);
    }
}

// The outputs fail for three different reasons: the parent folder is missing, the output is a
// folder, or the path goes under a regular file. The expected reasons are the standard strerror
// texts.
TEST(EncodeOutput, AnOutputThatCannotBeWrittenIsReportedBeforeAnyInputIsRead) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    WriteGreyPng(dir / "a.png", 10);
    std::ofstream(dir / "broken.png") << "not a picture";
    // The broken picture would be reported first if the output were checked late.
    const std::string frames = (dir / "a.png").string() + " " + (dir / "broken.png").string();
    fs::create_directory(dir / "folder");
    const struct {
        std::string output;
        std::string reason;
    } cases[] = {
        {(dir / "missing" / "out.vmd").string(), "No such file or directory"},
        {(dir / "folder").string(), "Is a directory"},
        {(dir / "a.png" / "out.vmd").string(), "Not a directory"},
    };
    for (const auto& c : cases) {
        const ShellRun r = RunShell(kEncoder + " " + frames + " -o " + c.output, dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "orvane-encode: " + c.output + ": cannot be written: " + c.reason + "\n");
    }
    const ShellRun demo = RunShell(kMkdemo + " " + (dir / "missing" / "demo.vmd").string(), dir);
    EXPECT_EQ(demo.exitCode, 1);
    EXPECT_EQ(demo.err, "orvane-mkdemo: " + (dir / "missing" / "demo.vmd").string() +
                            ": cannot be written: No such file or directory\n");
    // Nothing was created by any failed run, not even the missing folder.
    EXPECT_EQ(Names(dir), (std::set<std::string>{"a.png", "broken.png", "folder", "unused"}));
}

// --help and -h print usage on stdout and exit 0. Any other option prints usage on stderr and
// exits 2, and none of them may be taken as the output name: the run happens inside dir, and dir
// must stay empty but for "unused".
TEST(EncodeOutput, TheDemoMakerTakesNoOptionForAName) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    const std::string usage = "usage: orvane-mkdemo OUT.vmd\n";
    const struct {
        std::string args;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {"--help", 0, usage, ""},
        {"-h", 0, usage, ""},
        {"--version", 2, "", usage},
        {"-x", 2, "", usage},
    };
    // stdout goes beside the folder rather than into it, so the name check never sees it.
    const fs::path outPath = dir.parent_path() / (dir.filename().string() + ".stdout");
    for (const auto& c : cases) {
        const ShellRun r = RunShell(
            "cd " + dir.string() + " && " + kMkdemo + " " + c.args + " >" + outPath.string(), dir);
        const Bytes out = ReadWholeFile(outPath.string());
        fs::remove(outPath);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args;
        EXPECT_EQ(std::string(out.begin(), out.end()), c.out) << c.args;
        EXPECT_EQ(r.err, c.err) << c.args;
        EXPECT_EQ(Names(dir), (std::set<std::string>{"unused"})) << c.args;
    }
}

// 255 bytes is the usual limit for one name on Linux file systems. Both programs must still write
// such a name and leave only that file.
TEST(EncodeOutput, LongestLegalNamesAreWritten) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    WriteGreyPng(dir / "a.png", 10);
    const std::string name(255, 'm');
    for (const std::string& command :
         {kEncoder + " " + (dir / "a.png").string() + " -o " + (dir / name).string(),
          kMkdemo + " " + (dir / name).string()}) {
        const ShellRun r = RunShell(command, dir);
        EXPECT_EQ(r.exitCode, 0) << r.err;
        EXPECT_EQ(Names(dir), (std::set<std::string>{"a.png", name, "unused"}));
        fs::remove(dir / name);
    }
}

// Each signal is tried on a fresh encoder. It must exit with 128 plus the signal number and remove
// the partly written movie.
TEST(EncodeOutput, AnInterruptedEncodeLeavesNothingAndEndsWith128PlusTheSignal) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Frames on a pipe that stays open: the encoder waits for more.
        int frames[2];
        ASSERT_EQ(::pipe(frames), 0);
        // The encoder reads frames from "-" with the pipe's read end. The parent then closes its
        // own copy, leaving the child the only reader.
        Spawned encoder({kEncoder, "--size", "8x4", "-", "-o", (dir / "out.vmd").string()},
                        frames[0]);
        ::close(frames[0]);
        const Bytes frame(8 * 4 * 3, 50);
        // One whole 8x4 RGB frame is sent; the pipe stays open, so the encoder keeps waiting for
        // the next one.
        ASSERT_EQ(::write(frames[1], frame.data(), frame.size()),
                  static_cast<ssize_t>(frame.size()));
        // A second name in the folder means the encoder has begun writing its temporary file.
        const bool started = WaitUntil([&] { return Names(dir).size() > 1; });
        ASSERT_TRUE(started) << encoder.Err();
        // The set is sorted, and '.' sorts before 'u', so its first name is the temporary file,
        // which must start with ".out.vmd.".
        EXPECT_EQ((*Names(dir).begin()).rfind(".out.vmd.", 0), 0u);
        encoder.Signal(signal);
        EXPECT_EQ(encoder.Wait(), 128 + signal) << encoder.Err();
        ::close(frames[1]);
        EXPECT_EQ(Names(dir), (std::set<std::string>{"unused"})) << "signal " << signal;
    }
}

// A WAV file whose format chunk says `format` with `bits` a sample.
Bytes WavOfFormat(std::uint16_t format, std::uint16_t bits) {
    // A 52-byte mono 22050 Hz WAV file with 8 zero data bytes. The RIFF size is 52 - 8 = 44,
    // written as 36 + 8.
    Bytes w;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            w.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i)
            w.push_back(static_cast<std::uint8_t>(t[i]));
    };
    tag("RIFF");
    put(36 + 8, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(format, 2);
    put(1, 2);
    put(22050, 4);
    put(22050u * bits / 8, 4);
    put(bits / 8, 2);
    put(bits, 2);
    tag("data");
    put(8, 4);
    w.resize(w.size() + 8, 0);
    return w;
}

// Checks the wording of the encoder's messages on stderr: singular counts, what to do with sound
// that is not PCM, a note about transparency, and the shape of a usage error.
TEST(EncodeOutput, MessagesReadAsAPersonWritesThem) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    WriteGreyPng(dir / "a.png", 10);
    const std::string out = (dir / "out.vmd").string();

    // One frame is "1 frame".
    const ShellRun one = RunShell(kEncoder + " " + (dir / "a.png").string() + " -o " + out, dir);
    EXPECT_EQ(one.exitCode, 0) << one.err;
    // The summary goes to stderr, and for a single frame it says "1 frame".
    EXPECT_NE(one.err.find(", 1 frame of 8x4 (1 without a video part, 0 palette changes)"),
              std::string::npos)
        << one.err;

    // Sound that is not PCM says what it is and what to do.
    const struct {
        std::uint16_t format;
        std::uint16_t bits;
        std::string what;
    } sounds[] = {
        {3, 32, "32-bit float sound: convert it to 16-bit PCM"},
        {7, 8, "mu-law sound: convert it to 16-bit PCM"},
        {0x55, 16, "compressed sound (WAV format 85): convert it to 16-bit PCM"},
    };
    for (const auto& s : sounds) {
        const fs::path wav = dir / "sound.wav";
        const Bytes bytes = WavOfFormat(s.format, s.bits);
        std::ofstream(wav, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        const ShellRun r = RunShell(kEncoder + " " + (dir / "a.png").string() + " --audio " +
                                        wav.string() + " -o " + out,
                                    dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "orvane-encode: " + wav.string() + ": " + s.what + "\n");
    }

    // Transparent pixels are said to become black.
    const Bytes rgba = {10, 20, 30, 0, 10, 20, 30, 255};
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 2;
    png.height = 1;
    png.format = PNG_FORMAT_RGBA;
    const fs::path clear = dir / "clear.png";
    ASSERT_NE(png_image_write_to_file(&png, clear.c_str(), 0, rgba.data(), 0, nullptr), 0);
    const ShellRun t = RunShell(kEncoder + " " + clear.string() + " -o " + out, dir);
    EXPECT_EQ(t.exitCode, 0) << t.err;
    EXPECT_NE(
        t.err.find("orvane-encode: note: " + clear.string() + ": transparent pixels become black"),
        std::string::npos)
        << t.err;

    // A usage error is one line and a pointer to the help.
    const ShellRun usage = RunShell(kEncoder + " --bogus", dir);
    EXPECT_EQ(usage.exitCode, 2);
    // Exactly two newlines: the error itself and the line pointing to --help.
    EXPECT_EQ(std::count(usage.err.begin(), usage.err.end(), '\n'), 2) << usage.err;
    EXPECT_NE(usage.err.find("\nTry 'orvane-encode --help' for more information.\n"),
              std::string::npos)
        << usage.err;
}

} // namespace
} // namespace orvane::testing
