// orvane-encode as a user runs it: every way of giving the frames makes the
// same movie, which the exporter decodes back to the input; bad input ends
// with one clear line and leaves no file behind.
#include "DecodedMovie.h"
#include "TempFile.h"
#include "WavWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sys/wait.h>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

constexpr int kW = 24;
constexpr int kH = 16;

struct RunResult {
    int exitCode;
    std::string err;
};

RunResult RunCommand(const std::string& command, const fs::path& scratch) {
    const fs::path errPath = scratch / "stderr.txt";
    const int status = std::system((command + " 2>" + errPath.string()).c_str());
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
    const Bytes err = ReadWholeFile(errPath.string());
    r.err.assign(err.begin(), err.end());
    fs::remove(errPath);
    return r;
}

std::string Encoder() {
    return ORVANE_ENCODE_BIN;
}

// Frame f: a few colours and a block that moves; components multiples of 4.
Bytes FrameRgb(int f, int w = kW, int h = kH) {
    Bytes rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool block = x >= 4 * f && x < 4 * f + 6 && y >= 4 && y < 10;
            rgb.push_back(static_cast<std::uint8_t>(block ? 252 : 8 * (y % 4)));
            rgb.push_back(static_cast<std::uint8_t>(block ? 100 : 40));
            rgb.push_back(static_cast<std::uint8_t>(block ? 4 * f : 200));
        }
    return rgb;
}

// An RGB PNG file, as a paint program would write it.
void WritePngFile(const fs::path& path, const Bytes& rgb, int w = kW, int h = kH) {
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(w);
    png.height = static_cast<png_uint_32>(h);
    png.format = PNG_FORMAT_RGB;
    ASSERT_NE(png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr), 0)
        << png.message;
}

void WriteWavFile(const fs::path& path, int channels, int rate, int bits,
                  const std::vector<std::int16_t>& samples) {
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path.string(), channels, rate, bits));
    for (std::int16_t s : samples) {
        if (bits == 8) {
            const auto b = static_cast<std::uint8_t>((s >> 8) + 128);
            ASSERT_TRUE(wav.Write(&b, 1));
        } else {
            const std::uint8_t b[2] = {static_cast<std::uint8_t>(s),
                                       static_cast<std::uint8_t>(s >> 8)};
            ASSERT_TRUE(wav.Write(b, 2));
        }
    }
    ASSERT_TRUE(wav.Finish());
}

std::vector<std::int16_t> Tone(std::size_t n) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] =
            static_cast<std::int16_t>(std::lround(8000 * std::sin(static_cast<double>(i) / 5.0)));
    return s;
}

std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(EncodeTool, EveryWayOfGivingFramesMakesTheSameMovie) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    fs::create_directories(dir / "folder");
    // Numbered 1, 2, 10: a plain sort would put 10 before 2.
    const int numbers[] = {1, 2, 10};
    Bytes raw;
    for (int f = 0; f < 3; ++f) {
        WritePngFile(dir / "folder" / ("f" + std::to_string(numbers[f]) + ".png"), FrameRgb(f));
        char name[32];
        std::snprintf(name, sizeof name, "p%04d.png", f);
        WritePngFile(dir / name, FrameRgb(f));
        Append(raw, FrameRgb(f));
    }
    std::ofstream(dir / "frames.rgb", std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    WriteWavFile(dir / "sound.wav", 1, 8000, 16, Tone(8000 / 4 * 7 + 100));

    const std::string audio = " --audio " + (dir / "sound.wav").string() + " --fps 4";
    const std::string folder = (dir / "folder").string();
    const std::string forms[] = {
        folder,
        folder + "/f1.png " + folder + "/f2.png " + folder + "/f10.png",
        (dir / "p%04d.png").string(),
        "--size " + std::to_string(kW) + "x" + std::to_string(kH) + " - <" +
            (dir / "frames.rgb").string(),
    };
    Bytes first;
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        const fs::path out = dir / "out.vmd";
        const RunResult r = RunCommand(Encoder() + " " + form + audio + " -o " + out.string(), dir);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        EXPECT_NE(r.err.find("2000 samples a slice: 4.000 frames a second"), std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("pictures exact"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("dB SNR"), std::string::npos) << r.err;
        const Bytes movie = ReadWholeFile(out.string());
        if (first.empty())
            first = movie;
        EXPECT_EQ(movie, first);
        fs::remove(out);
    }

    // The exporter's own frames are the input's, in order; the last one is held
    // while the sound lasts.
    TempFile movie(first, "movie.vmd");
    const RunResult r = RunCommand(std::string(ORVANE_EXPORT_BIN) + " --video " +
                                       (dir / "back.rgb").string() + " " + movie.path(),
                                   dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes back = ReadWholeFile((dir / "back.rgb").string());
    const std::size_t frameBytes = raw.size() / 3;
    ASSERT_EQ(back.size() % frameBytes, 0u);
    ASSERT_GE(back.size() / frameBytes, 3u);
    for (std::size_t f = 0; f < back.size() / frameBytes; ++f) {
        const std::size_t from = std::min<std::size_t>(f, 2) * frameBytes;
        EXPECT_TRUE(std::equal(back.begin() + static_cast<std::ptrdiff_t>(f * frameBytes),
                               back.begin() + static_cast<std::ptrdiff_t>((f + 1) * frameBytes),
                               raw.begin() + static_cast<std::ptrdiff_t>(from)))
            << "frame " << f;
    }
}

TEST(EncodeTool, BadInputEndsWithOneClearLineAndNoFile) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    WritePngFile(dir / "a.png", FrameRgb(0));
    WritePngFile(dir / "wide.png", FrameRgb(0, kW + 1, kH), kW + 1, kH);
    std::ofstream(dir / "bad.png") << "this is not a picture";
    std::ofstream(dir / "bad.wav") << "RIFF....WAVEjunk";
    WriteWavFile(dir / "rate.wav", 1, 22222, 16, Tone(100));
    std::ofstream(dir / "short.rgb") << std::string(kW * kH * 3 + 5, 'x');
    const std::string a = (dir / "a.png").string();

    const struct {
        std::string name;
        std::string args;
        std::string says; // part of the message
    } cases[] = {
        {"unreadable PNG", a + " " + (dir / "bad.png").string(), "bad.png: "},
        {"frames of different sizes", a + " " + (dir / "wide.png").string(),
         "wide.png: the picture is 25x16, the first frame 24x16"},
        {"missing frame", a + " " + (dir / "gone.png").string(), "gone.png: "},
        {"unreadable WAV", a + " --audio " + (dir / "bad.wav").string(), "bad.wav: "},
        {"missing WAV", a + " --audio " + (dir / "gone.wav").string(),
         "gone.wav: cannot be opened"},
        {"a rate the player reads otherwise", a + " --audio " + (dir / "rate.wav").string(),
         "rate.wav: a movie cannot store the sample rate 22222 Hz"},
        {"standard input ends inside a frame", "--size 24x16 <" + (dir / "short.rgb").string(),
         "standard input: ends inside frame 1"},
    };
    const std::set<std::string> before = Listing(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / "out.vmd";
        const RunResult r = RunCommand(Encoder() + " " + c.args + " -o " + out.string(), dir);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err.rfind("orvane-encode: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(Listing(dir), before) << "a file was left behind";
    }

    // An output that cannot be written leaves nothing either.
    const RunResult r = RunCommand(
        Encoder() + " " + a + " -o " + (dir / "no-such-folder" / "out.vmd").string(), dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("out.vmd: cannot be written"), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir), before);

    // A usage error names the problem and shows the usage.
    const RunResult usage = RunCommand(Encoder() + " " + a, dir);
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err.rfind("orvane-encode: no output file (-o OUT.vmd)\nusage:", 0), 0u)
        << usage.err;
}

} // namespace
} // namespace orvane::testing
