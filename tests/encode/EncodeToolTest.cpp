// orvane-encode as a user runs it: every way of giving the frames makes the
// same movie, which the exporter decodes back to the input; bad input ends
// with one clear line and leaves no file behind.
#include "DecodedMovie.h"
#include "EncodeJob.h"
#include "MovieEncoder.h"
#include "OriginalMovie.h"
#include "Spawn.h"
#include "TempFile.h"
#include "WavWriter.h"

#include <gtest/gtest.h>
#include <png.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <sys/wait.h>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Default frame size for every helper below; several expected messages spell out 24x16 and 25x16,
// so changing these means changing those strings too.
constexpr int kW = 24;
constexpr int kH = 16;

struct RunResult {
    int exitCode;
    std::string err;
};

// Appends the redirection to the end of the whole command line, so in a pipeline it captures only
// the last command's standard error, and std::system reports that command's status.
RunResult RunCommand(const std::string& command, const fs::path& scratch) {
    const fs::path errPath = scratch / "stderr.txt";
    const int status = std::system((command + " 2>" + errPath.string()).c_str());
    // A run ended by a signal is not WIFEXITED and yields -1, which no case expects, so it fails
    // every exit-code check.
    RunResult r{WIFEXITED(status) ? WEXITSTATUS(status) : -1, {}};
    const Bytes err = ReadWholeFile(errPath.string());
    r.err.assign(err.begin(), err.end());
    fs::remove(errPath);
    return r;
}

// Path of the built encoder, fixed at compile time by the ORVANE_ENCODE_BIN macro.
std::string Encoder() {
    return ORVANE_ENCODE_BIN;
}

// Frame f: a few colours and a block that moves; components multiples of 4.
Bytes FrameRgb(int f, int w = kW, int h = kH) {
    // Background rows cycle red through 0, 8, 16, 24 every four rows, with green 40 and blue 200;
    // a 6x6 block at x from 4f to 4f+5 and y from 4 to 9 is (252, 100, 4f). Example: f = 2 puts
    // the block at x 8..13 with blue 8.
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
    // Uses libpng's simplified API: the zeroed struct with version set is required, and a row
    // stride of 0 means rows are packed at width times 3 bytes.
    png_image png{};
    png.version = PNG_IMAGE_VERSION;
    png.width = static_cast<png_uint_32>(w);
    png.height = static_cast<png_uint_32>(h);
    png.format = PNG_FORMAT_RGB;
    // ASSERT in a void helper only returns from the helper; the calling test keeps running with
    // the failure recorded.
    ASSERT_NE(png_image_write_to_file(&png, path.c_str(), 0, rgb.data(), 0, nullptr), 0)
        << png.message;
}

void WriteWavFile(const fs::path& path, int channels, int rate, int bits,
                  const std::vector<std::int16_t>& samples) {
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path.string(), channels, rate, bits));
    for (std::int16_t s : samples) {
        // 8-bit WAV samples are unsigned, so the high byte is shifted up by 128: -32768 becomes 0
        // and 0 becomes 128.
        if (bits == 8) {
            const auto b = static_cast<std::uint8_t>((s >> 8) + 128);
            ASSERT_TRUE(wav.Write(&b, 1));
        } else {
            // 16-bit samples are written little-endian, low byte first.
            const std::uint8_t b[2] = {static_cast<std::uint8_t>(s),
                                       static_cast<std::uint8_t>(s >> 8)};
            ASSERT_TRUE(wav.Write(b, 2));
        }
    }
    ASSERT_TRUE(wav.Finish());
}

// A sine of amplitude 8000 with a period of 10π, about 31.4 samples; it depends only on n, so
// repeated encodes can be compared byte for byte.
std::vector<std::int16_t> Tone(std::size_t n) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i)
        s[i] =
            static_cast<std::int16_t>(std::lround(8000 * std::sin(static_cast<double>(i) / 5.0)));
    return s;
}

// Entries of dir itself, not of subfolders; comparing two listings shows whether a failing run
// left any file behind.
std::set<std::string> Listing(const fs::path& dir) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(dir))
        names.insert(e.path().filename().string());
    return names;
}

TEST(EncodeTool, EveryWayOfGivingFramesMakesTheSameMovie) {
    // The TempFile serves only for its directory; its own file is never used.
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    fs::create_directories(dir / "folder");
    // Numbered 1, 2, 10: a plain sort would put 10 before 2.
    const int numbers[] = {1, 2, 10};
    Bytes raw;
    for (int f = 0; f < 3; ++f) {
        WritePngFile(dir / "folder" / ("f" + std::to_string(numbers[f]) + ".png"), FrameRgb(f));
        char name[32];
        // Gives p0000.png, p0001.png and p0002.png, which the printf-style pattern p%04d.png among
        // the forms must match.
        std::snprintf(name, sizeof name, "p%04d.png", f);
        WritePngFile(dir / name, FrameRgb(f));
        Append(raw, FrameRgb(f));
    }
    std::ofstream(dir / "frames.rgb", std::ios::binary)
        .write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    // 8000 Hz at 4 frames a second gives the 2000 samples a slice expected in the log; 8000 / 4 *
    // 7 + 100 = 14100 samples, over seven slices, outlast the three pictures.
    WriteWavFile(dir / "sound.wav", 1, 8000, 16, Tone(8000 / 4 * 7 + 100));

    const std::string audio = " --audio " + (dir / "sound.wav").string() + " --fps 4";
    const std::string folder = (dir / "folder").string();
    // The four forms are a folder, an explicit file list, a numbered pattern, and raw RGB on
    // standard input, named by "-" with its size given by --size.
    const std::string forms[] = {
        folder,
        folder + "/f1.png " + folder + "/f2.png " + folder + "/f10.png",
        (dir / "p%04d.png").string(),
        "--size " + std::to_string(kW) + "x" + std::to_string(kH) + " - <" +
            (dir / "frames.rgb").string(),
    };
    // Holds the first form's movie; each later form must match it byte for byte.
    Bytes first;
    for (const std::string& form : forms) {
        SCOPED_TRACE(form);
        // Every form writes the same path, removed after its comparison so the next run starts
        // with no output present.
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
    // The exporter's --video option writes the decoded frames as raw RGB into back.rgb.
    const RunResult r = RunCommand(std::string(ORVANE_EXPORT_BIN) + " --video " +
                                       (dir / "back.rgb").string() + " " + movie.path(),
                                   dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const Bytes back = ReadWholeFile((dir / "back.rgb").string());
    // raw holds three frames, so one frame is a third of it: 24 x 16 x 3 = 1152 bytes.
    const std::size_t frameBytes = raw.size() / 3;
    ASSERT_EQ(back.size() % frameBytes, 0u);
    ASSERT_GE(back.size() / frameBytes, 3u);
    for (std::size_t f = 0; f < back.size() / frameBytes; ++f) {
        // The frame index is clamped to 2, so every frame past the third must equal the last input
        // frame; for example f = 5 compares with raw from byte 2 x 1152 = 2304.
        const std::size_t from = std::min<std::size_t>(f, 2) * frameBytes;
        EXPECT_TRUE(std::equal(back.begin() + static_cast<std::ptrdiff_t>(f * frameBytes),
                               back.begin() + static_cast<std::ptrdiff_t>((f + 1) * frameBytes),
                               raw.begin() + static_cast<std::ptrdiff_t>(from)))
            << "frame " << f;
    }
}

TEST(EncodeTool, ManyColourFramesReadAgainMakeTheSameMovieAsFramesHeld) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    const struct {
        const char* name;
        // Fills the three bytes of pixel (x, y) in frame f.
        std::function<void(int f, int x, int y, std::uint8_t* rgb)> pixel;
        bool quantized; // more than 256 colours at the palette's 6 bits too
    } cases[] = {
        {"a colour a pixel",
         [](int f, int x, int y, std::uint8_t* c) {
             // Red and green together differ at every pixel even after dropping the two low bits,
             // so there are 24 x 16 = 384 colours at 6 bits and the log must mention
             // libimagequant.
             c[0] = static_cast<std::uint8_t>(4 * x);
             c[1] = static_cast<std::uint8_t>(4 * y + 100);
             c[2] = static_cast<std::uint8_t>(4 * ((x * y + f) % 64));
         },
         true},
        // Colours that differ only below the palette's 6 bits.
        {"fine steps of a few colours",
         [](int f, int x, int y, std::uint8_t* c) {
             // After dropping the two low bits red has 8 levels, green 4 (y / 4 is 0..3) and blue
             // 1 (100 and 101 both give 25), so at most 32 colours remain and no quantizer is
             // expected.
             c[0] = static_cast<std::uint8_t>(4 * ((x / 4 + f) % 8) + (x + y) % 4);
             c[1] = static_cast<std::uint8_t>(4 * (y / 4) + (x * y) % 4);
             c[2] = static_cast<std::uint8_t>(100 + x % 2);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path frames = dir / c.name;
        fs::create_directories(frames);
        for (int f = 0; f < 5; ++f) {
            Bytes rgb(kW * kH * 3);
            std::set<std::array<std::uint8_t, 3>> colours;
            for (int y = 0; y < kH; ++y)
                for (int x = 0; x < kW; ++x) {
                    std::uint8_t* px = &rgb[3 * static_cast<std::size_t>(y * kW + x)];
                    c.pixel(f, x, y, px);
                    colours.insert({px[0], px[1], px[2]});
                }
            // Checked for both cases, so the fine-steps frames really exceed 256 colours at 8 bits
            // while fitting a palette at 6 bits.
            ASSERT_GT(colours.size(), 256u); // not held as one byte a pixel
            WritePngFile(frames / ("f" + std::to_string(f) + ".png"), rgb);
        }
        // Calls the encoder in-process through RunEncode, with the log written to a FILE instead
        // of standard error.
        encode::EncodeOptions o;
        o.frames = {frames.string()};
        std::vector<Bytes> movies;
        // Every frame held as read, then every one read again when needed.
        for (std::uint64_t held : {std::uint64_t{1} << 30, std::uint64_t{0}}) {
            o.heldColourBytes = held;
            // movies.size() numbers the outputs out0.vmd and out1.vmd, so the first run's file is
            // not overwritten.
            o.output = (dir / ("out" + std::to_string(movies.size()) + ".vmd")).string();
            // The temporary file is closed by fclose when log leaves scope at the end of each
            // pass.
            std::unique_ptr<std::FILE, int (*)(std::FILE*)> log(std::tmpfile(), std::fclose);
            ASSERT_EQ(encode::RunEncode(o, log.get()), 0);
            // The encoder leaves the file position at the end of what it wrote, so it is rewound
            // before reading.
            std::rewind(log.get());
            std::string text(4096, '\0');
            // Only the first 4096 bytes are read and searched; text is shrunk to the count fread
            // returns.
            text.resize(std::fread(text.data(), 1, text.size(), log.get()));
            // A mention of libimagequant in the log must appear exactly for the cases marked
            // quantized.
            EXPECT_EQ(text.find("libimagequant") != std::string::npos, c.quantized) << text;
            movies.push_back(ReadWholeFile(o.output));
        }
        EXPECT_EQ(movies[0], movies[1]);
    }
}

TEST(EncodeTool, BadInputEndsWithOneClearLineAndNoFile) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    WritePngFile(dir / "a.png", FrameRgb(0));
    // A frame one pixel wider than a.png, giving the 25x16 against 24x16 in the expected message.
    WritePngFile(dir / "wide.png", FrameRgb(0, kW + 1, kH), kW + 1, kH);
    std::ofstream(dir / "bad.png") << "this is not a picture";
    // Starts with the RIFF and WAVE marks but has no valid chunks after them.
    std::ofstream(dir / "bad.wav") << "RIFF....WAVEjunk";
    WriteWavFile(dir / "rate.wav", 1, 22222, 16, Tone(100));
    // One whole 24x16 frame (1152 bytes) and 5 more, so standard input ends partway through the
    // next frame.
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
    // Taken once before the loop, so any file a case leaves, the output or anything else, fails
    // that case and every later one.
    const std::set<std::string> before = Listing(dir);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path out = dir / "out.vmd";
        const RunResult r = RunCommand(Encoder() + " " + c.args + " -o " + out.string(), dir);
        EXPECT_EQ(r.exitCode, 1);
        // rfind with position 0 is a prefix test: the message must start with the tool's name.
        EXPECT_EQ(r.err.rfind("orvane-encode: ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // Exactly one newline means the whole message is a single line.
        EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
        EXPECT_EQ(Listing(dir), before) << "a file was left behind";
    }

    // An output that cannot be written leaves nothing either.
    const RunResult r = RunCommand(
        Encoder() + " " + a + " -o " + (dir / "no-such-folder" / "out.vmd").string(), dir);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("out.vmd: cannot be written"), std::string::npos) << r.err;
    EXPECT_EQ(Listing(dir), before);

    // A usage error names the problem and points to the help.
    const RunResult usage = RunCommand(Encoder() + " " + a, dir);
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_EQ(usage.err, "orvane-encode: no output file (-o OUT.vmd)\nTry 'orvane-encode --help' "
                         "for more information.\n");
}

// -o - writes the movie to standard output: into a pipe, but never onto a
// terminal, which is refused before any work with the reason.
TEST(EncodeTool, AMovieIsNeverWrittenToATerminal) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    WritePngFile(dir / "a.png", FrameRgb(0));
    const std::string picture = (dir / "a.png").string();

    // The arguments are given one by one rather than as a shell string; the standard error is
    // expected in err and the terminal is expected to receive nothing.
    const TerminalRun onTerminal = RunOnTerminal({Encoder(), picture, "-o", "-"});
    EXPECT_EQ(onTerminal.exitCode, 2);
    EXPECT_EQ(onTerminal.err, "orvane-encode: -o - would write binary data to the terminal; send "
                              "it to a file or a pipe\nTry 'orvane-encode --help' for more "
                              "information.\n");
    EXPECT_EQ(onTerminal.terminal, "");

    const fs::path piped = dir / "piped.vmd";
    // The status and captured error here are those of cat, the last command of the pipeline; the
    // encoder's output is checked through the shape read from the piped file.
    const RunResult r =
        RunCommand(Encoder() + " " + picture + " -o - | cat > " + piped.string(), dir);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // The result is tested for success first, and Error() gives the reason when it fails.
    const auto shape = ReadOriginalShape(piped.string());
    ASSERT_TRUE(shape) << shape.Error().Message();
    EXPECT_EQ(shape->width, kW);
    EXPECT_EQ(shape->frames, 1u);
}

// A PNG of `w` x `h` made of chunks written by hand: no pixel data at all,
// only a header that claims the size (69 bytes in all).
Bytes ClaimingPng(std::uint32_t w, std::uint32_t h) {
    // Bitwise CRC-32 with the reflected polynomial 0xEDB88320; 0u - (c & 1u) is all ones when the
    // low bit is set and zero otherwise, so the polynomial is applied only then.
    const auto crc = [](const Bytes& b, std::size_t from) {
        std::uint32_t c = 0xFFFFFFFFu;
        for (std::size_t i = from; i < b.size(); ++i) {
            c ^= b[i];
            for (int k = 0; k < 8; ++k)
                c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
        }
        return ~c;
    };
    // PNG stores integers big-endian, most significant byte first.
    const auto be32 = [](Bytes& b, std::uint32_t v) {
        for (int k = 3; k >= 0; --k)
            b.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    };
    Bytes png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // A PNG chunk is length, type, body, then a CRC over the type and body only, which is why the
    // CRC starts at from, just after the length.
    const auto chunk = [&](const char* type, const Bytes& body) {
        be32(png, static_cast<std::uint32_t>(body.size()));
        const std::size_t from = png.size();
        png.insert(png.end(), type, type + 4);
        Append(png, body);
        be32(png, crc(png, from));
    };
    Bytes ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    // Bit depth 8, colour type 2, then compression, filter and interlace methods all 0.
    Append(ihdr, {8, 2, 0, 0, 0}); // 8-bit RGB
    chunk("IHDR", ihdr);
    // The data holds nothing near 30000 x 30000 x 3 = 2.7 billion bytes of pixels, so the refusal
    // has to come from the size the header claims.
    chunk("IDAT", {0x78, 0x9C, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01});
    chunk("IEND", {});
    return png;
}

void WriteBytes(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

TEST(EncodeTool, RefusesFromTheHeadersWhatThePlayerWouldNotPlay) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    const std::string a = (dir / "a.png").string();
    WritePngFile(a, FrameRgb(0));
    // Large pictures of one colour make small files.
    const Bytes big(std::size_t{2560} * 1920 * 3, 40);
    WritePngFile(dir / "big1.png", big, 2560, 1920);
    WritePngFile(dir / "big2.png", big, 2560, 1920);
    WriteBytes(dir / "bomb.png", ClaimingPng(30000, 30000));
    WriteBytes(dir / "abc.rgb", {'a', 'b', 'c'});
    // With --fps 1000 a slice is 22050 / 1000 = 22.05 samples, cut to the 22 sample frames of the
    // expected message.
    WriteWavFile(dir / "22050.wav", 1, 22050, 16, Tone(2000));
    WriteWavFile(dir / "slow.wav", 1, 999, 16, Tone(2000));
    // A WAV whose data chunk claims 3 GB, which the file holds as a hole.
    WriteWavFile(dir / "huge.wav", 1, 22050, 16, Tone(2000));
    {
        Bytes wav = ReadWholeFile((dir / "huge.wav").string());
        const std::uint32_t claim = 3'000'000'000u;
        // Byte 40 of the 44-byte header WavWriter writes is taken as the data chunk's size field.
        PutU32(wav.data() + 40, claim);
        WriteBytes(dir / "huge.wav", wav);
        // Extends the file to match the claimed data; the added bytes need not be written out.
        fs::resize_file(dir / "huge.wav", std::uintmax_t{claim} + 44);
    }
    const struct {
        std::string name;
        // Command-line arguments placed before -o; says is part of the expected message.
        std::string args;
        std::string says;
    } cases[] = {
        {"a picture larger than the player shows",
         (dir / "big1.png").string() + " " + (dir / "big2.png").string(),
         "big1.png: the picture is too large (2560x1920"},
        {"a tiny PNG claiming 30000x30000", (dir / "bomb.png").string(),
         "bomb.png: the picture is too large (30000x30000"},
        {"raw frames claiming 30000x30000", "--size 30000x30000 - <" + (dir / "abc.rgb").string(),
         "standard input: the picture is too large (30000x30000"},
        {"sound longer than 65535 frames", a + " --audio " + (dir / "huge.wav").string(),
         "huge.wav: the movie would have 1020404 frames; it can hold 65535"},
        {"slots shorter than the player plays",
         a + " --audio " + (dir / "22050.wav").string() + " --fps 1000",
         "22050.wav: slices of 22 sample frames are too short"},
        {"a rate the player does not play", a + " --audio " + (dir / "slow.wav").string(),
         "slow.wav: the sample rate 999 Hz is outside"},
    };
    // As in the bad-input test, one listing checks that no case leaves a file.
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
    // Without sound the player paces a movie itself: a frame rate cannot be chosen.
    const RunResult r =
        RunCommand(Encoder() + " " + a + " --fps 30 -o " + (dir / "o.vmd").string(), dir);
    // --fps without --audio is a usage error, exit 2.
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("--fps needs --audio"), std::string::npos) << r.err;
}

// A 16-bit RGB PNG without colour tags, as paint programs save one.
void WritePng16(const fs::path& path, int w, int h, std::uint16_t r, std::uint16_t g,
                std::uint16_t b) {
    // Writes through libpng's low-level API; each row is built once and written h times, so every
    // pixel has the same colour.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, f);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 16,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    Bytes row;
    for (int x = 0; x < w; ++x)
        for (std::uint16_t v : {r, g, b})
            Append(row, {static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)});
    for (int y = 0; y < h; ++y)
        png_write_row(png, row.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
}

TEST(EncodeTool, SixteenBitPngsAreReadAsViewersShowThem) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    // Every pixel is (0x8000, 0x40FF, 0xC0C0); the checks below expect palette entries 32, 16 and
    // 48, which times 4 are 128, 64 and 192.
    WritePng16(dir / "deep.png", 8, 4, 0x8000, 0x40FF, 0xC0C0);
    const fs::path out = dir / "out.vmd";
    const RunResult r =
        RunCommand(Encoder() + " " + (dir / "deep.png").string() + " -o " + out.string(), dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("pictures exact"), std::string::npos) << r.err;
    const DecodedMovie movie = DecodeWholeMovie(ReadWholeFile(out.string()));
    // Palette index of the first pixel of the first frame; all pixels share one colour, so any
    // would do.
    const std::size_t index = movie.frames[0][0];
    // Palette entries are compared after multiplying by 4, so each must hold the 6-bit value.
    EXPECT_EQ(movie.palettes[0][3 * index] * 4, 128);
    EXPECT_EQ(movie.palettes[0][3 * index + 1] * 4, 64);
    EXPECT_EQ(movie.palettes[0][3 * index + 2] * 4, 192);
}

TEST(EncodeTool, LikeMakesADropInReplacementOfTheOriginalsShape) {
    TempFile scratch({}, "unused");
    const fs::path dir = scratch.dir();
    // The original: 15 frames a second of mono 16-bit sound at 22050 Hz in a
    // ring of 5 with a leading slice, as some games' movies have.
    MovieInput original;
    original.width = kW;
    original.height = kH;
    original.pictures.assign(4, Picture(kW, kH, 1));
    original.palettes.assign(4, Palette{});
    // 22050 Hz with 1470 samples a slice gives 22050 / 1470 = 15 slices, and so 15 frames, a
    // second; Tone(22050) is one second of sound.
    original.sound = {SoundLayout::Mono16, 22050, 1470, 5, vmd::kSoundLeadingSlice, {}};
    original.samples = Tone(22050);
    const fs::path orig = dir / "ORIG.VMD";
    WriteBytes(orig, EncodeMovie(original).file);
    // The shape later outputs must match field by field.
    const auto want = ReadOriginalShape(orig.string());
    ASSERT_TRUE(want) << want.Error().Message();

    for (int f = 0; f < 3; ++f)
        WritePngFile(dir / ("f" + std::to_string(f) + ".png"), FrameRgb(f));
    WritePngFile(dir / "wide.png", FrameRgb(0, kW * 2, kH), kW * 2, kH);
    WriteWavFile(dir / "dub.wav", 2, 22050, 16, Tone(2 * 30000));
    // 3000 samples at 11025 Hz last 3000 / 11025 = 0.27 s, while three pictures at the default 15
    // frames a second last 3 / 15 = 0.20 s, the figures in the final notes.
    WriteWavFile(dir / "11k.wav", 1, 11025, 16, Tone(3000));
    const std::string frames = (dir / "f0.png").string() + " " + (dir / "f1.png").string() + " " +
                               (dir / "f2.png").string();
    // Passed with every case, so each output must take the original's shape.
    const std::string like = " --like " + orig.string();
    const fs::path out = dir / "out.vmd";

    const struct {
        const char* name;
        std::string args;
        int exitCode;
        std::string says;
    } cases[] = {
        {"new pictures and a dub", frames + like + " --audio " + (dir / "dub.wav").string(), 0,
         "like " + orig.string() +
             ": 17 frames (the original 11), 1.13 s (the original 0.73 s), "
             "15.000 frames a second as the original, same picture size"},
        {"new pictures, the original's sound", frames + like, 0, "sound parts copied as they are"},
        {"pictures of another size", (dir / "wide.png").string() + like, 1,
         "wide.png: the picture is 48x16, " + orig.string() + " 24x16 (--scale-to-fit scales it)"},
        {"pictures of another size, scaled", (dir / "wide.png").string() + like + " --scale-to-fit",
         0, "scaled from 48x16 to 24x16"},
        {"sound at another rate", frames + like + " --audio " + (dir / "11k.wav").string(), 1,
         "11k.wav: the sound is 11025 Hz; " + orig.string() + " plays at 22050 Hz"},
        {"a frame rate of its own",
         frames + like + " --audio " + (dir / "dub.wav").string() + " --fps 10", 2,
         "--like takes the frame rate"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult r = RunCommand(Encoder() + " " + c.args + " -o " + out.string(), dir);
        EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        // A failing case must leave no output; a successful one is compared with the original's
        // shape and then removed before the next case.
        if (c.exitCode != 0) {
            EXPECT_FALSE(fs::exists(out));
            continue;
        }
        const auto got = ReadOriginalShape(out.string());
        ASSERT_TRUE(got) << got.Error().Message();
        EXPECT_EQ(got->width, want->width);
        EXPECT_EQ(got->height, want->height);
        EXPECT_EQ(got->sound.layout, want->sound.layout);
        EXPECT_EQ(got->sound.sampleRate, want->sound.sampleRate);
        EXPECT_EQ(got->sound.sliceSize, want->sound.sliceSize);
        EXPECT_EQ(got->sound.sliceCount, want->sound.sliceCount);
        EXPECT_EQ(got->sound.extraFlags, want->sound.extraFlags);
        // The rates are compared through PerSecond().
        EXPECT_EQ(got->rate.PerSecond(), want->rate.PerSecond());
        fs::remove(out);
    }

    // Without --like or --fps, the rate chosen is said, and so is sound that
    // does not last as long as the pictures.
    const RunResult r = RunCommand(Encoder() + " " + frames + " --audio " +
                                       (dir / "11k.wav").string() + " -o " + out.string(),
                                   dir);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.err.find("note: 15.000 frames a second, from the default --fps 15"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("note: the sound lasts 0.27 s, the pictures 0.20 s"), std::string::npos)
        << r.err;
}

} // namespace
} // namespace orvane::testing
