// Where orvane-encode and orvane-mkdemo write: through the one writer, which
// never replaces a device, never overwrites an input, checks the output before
// any work and leaves nothing behind when the run is interrupted.
#include "Bytes.h"
#include "Spawn.h"
#include "TempFile.h"
#include "WavWriter.h"

#include <gtest/gtest.h>
#include <png.h>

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

struct ShellRun {
    int exitCode;
    std::string err;
};

ShellRun RunShell(const std::string& command, const fs::path& scratch) {
    const fs::path errPath = scratch / ".stderr";
    const int status = std::system((command + " 2>" + errPath.string()).c_str());
    const Bytes err = ReadWholeFile(errPath.string());
    fs::remove(errPath);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(err.begin(), err.end())};
}

void WriteGreyPng(const fs::path& path, std::uint8_t grey) {
    const Bytes rgb(8 * 4 * 3, grey);
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = 8;
    png.height = 4;
    png.format = PNG_FORMAT_RGB;
    ASSERT_NE(png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr), 0);
}

void WriteShortWav(const fs::path& path) {
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path.string(), 1, 22050, 8));
    const Bytes samples(2205, 128);
    ASSERT_TRUE(wav.Write(samples.data(), samples.size()));
    ASSERT_TRUE(wav.Finish());
}

std::set<std::string> Names(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

const std::string kEncoder = ORVANE_ENCODE_BIN;
const std::string kMkdemo = ORVANE_MKDEMO_BIN;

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
        EXPECT_EQ(Names(dir), (std::set<std::string>{"a.png", "null", "unused"}));
    }
}

TEST(EncodeOutput, AnOutputThatIsAnInputIsRefusedAndTheInputKept) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    WriteGreyPng(dir / "same.png", 10);
    WriteGreyPng(dir / "other.png", 20);
    WriteShortWav(dir / "same.wav");
    fs::create_directory(dir / "frames");
    WriteGreyPng(dir / "frames" / "f1.png", 30);
    fs::create_symlink(dir / "same.wav", dir / "link.vmd");
    const std::string png = (dir / "same.png").string();
    const std::string wav = (dir / "same.wav").string();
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
    };
    const Bytes pngBefore = ReadWholeFile(png);
    const Bytes wavBefore = ReadWholeFile(wav);
    for (const auto& c : cases) {
        const ShellRun r = RunShell(kEncoder + " " + c.args, dir);
        EXPECT_EQ(r.exitCode, 1) << c.args;
        EXPECT_EQ(r.err, "orvane-encode: " + c.line + "\n");
        EXPECT_EQ(ReadWholeFile(png), pngBefore);
        EXPECT_EQ(ReadWholeFile(wav), wavBefore);
    }
}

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
    EXPECT_EQ(Names(dir), (std::set<std::string>{"a.png", "broken.png", "folder", "unused"}));
}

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

TEST(EncodeOutput, AnInterruptedEncodeLeavesNothingAndEndsWith128PlusTheSignal) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        // Frames on a pipe that stays open: the encoder waits for more.
        int frames[2];
        ASSERT_EQ(::pipe(frames), 0);
        Spawned encoder({kEncoder, "--size", "8x4", "-", "-o", (dir / "out.vmd").string()},
                        frames[0]);
        ::close(frames[0]);
        const Bytes frame(8 * 4 * 3, 50);
        ASSERT_EQ(::write(frames[1], frame.data(), frame.size()),
                  static_cast<ssize_t>(frame.size()));
        const bool started = WaitUntil([&] { return Names(dir).size() > 1; });
        ASSERT_TRUE(started) << encoder.Err();
        EXPECT_EQ((*Names(dir).begin()).rfind(".out.vmd.", 0), 0u);
        encoder.Signal(signal);
        EXPECT_EQ(encoder.Wait(), 128 + signal) << encoder.Err();
        ::close(frames[1]);
        EXPECT_EQ(Names(dir), (std::set<std::string>{"unused"})) << "signal " << signal;
    }
}

} // namespace
} // namespace orvane::testing
