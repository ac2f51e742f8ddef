// orvane-encode --like ORIGINAL --subtitles FILE: frames without text are the
// original's exactly, frames with text differ only inside the text's box, the
// sound's hand-overs are the original's byte for byte, and the report says
// per cue how the text fitted the palette.
#include "DecodedMovie.h"
#include "DropIn.h"
#include "EncodeRun.h"
#include "HostileSubtitles.h"
#include "MovieEncoder.h"
#include "OutputFile.h"
#include "StudyMovie.h"
#include "TempFile.h"

#include "subtitles/SubtitleClock.h"
#include "subtitles/SubtitleTrack.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Every pixel uses one of all 256 entries: no room for the text's colours.
Bytes FullPaletteMovie() {
    MovieInput input;
    input.width = 160;
    input.height = 100;
    Palette palette{};
    for (int i = 0; i < 256; ++i) {
        palette[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(i % 64);
        palette[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>((i / 4) % 64);
        palette[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(63 - i % 64);
    }
    for (int f = 0; f < 40; ++f) {
        Picture p(160, 100);
        for (int y = 0; y < 100; ++y) {
            for (int x = 0; x < 160; ++x) {
                p.At(x, y) = static_cast<std::uint8_t>((x + y * 160 + f) % 256);
            }
        }
        input.pictures.push_back(p);
        input.palettes.push_back(palette);
    }
    return EncodeMovie(input).file;
}

Bytes StudyWithSound() {
    StudyMovieSpec spec;
    spec.frames = 40;
    spec.width = 160;
    spec.height = 100;
    spec.sound = SoundLayout::Mono16;
    spec.sliceSize = 1470; // 15 frames a second
    spec.sliceCount = 6;
    spec.ballSize = 20;
    return BuildStudyMovie(spec);
}

const char* const kCues = "1\n00:00:00,500 --> 00:00:01,000\nHi there\n\n"
                          "2\n00:00:01,500 --> 00:00:02,000\nÉté — Лето — Καλοκαίρι\n";

struct Case {
    const char* name;
    std::function<Bytes()> movie; // empty: the sample movie
    const char* expectedWay;
    // Where the cues fall: 15 frames a second with sound, 10 without.
    const char* firstCue;
    const char* secondCue;
    int framesWithText;
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

class SubtitleDropIn : public ::testing::TestWithParam<Case> {};

TEST_P(SubtitleDropIn, KeepsEverythingButTheTextsArea) {
    const Case& c = GetParam();
    // The scratch directory holds every file this test writes, and the tool runs inside it.
    TempFile scratch({}, "placeholder");
    fs::path original = scratch.dir() / "ORIG.VMD";
    if (c.movie) {
        ASSERT_TRUE(WriteWholeFile(original.string(), c.movie()));
    } else {
        original = fs::path(ORVANE_SAMPLES_DIR) / "demo_speech_320x200.vmd";
        if (!fs::exists(original)) {
            GTEST_SKIP() << "sample movies not present";
        }
    }
    const fs::path srt = scratch.dir() / "cues.srt";
    // The temporary ofstream is flushed and closed at the end of this statement, so the cue file
    // is complete before the encoder reads it.
    std::ofstream(srt) << kCues;
    const fs::path out = scratch.dir() / "OUT.VMD";
    const ToolRun run = Encode("--like " + original.string() + " --subtitles " + srt.string() +
                                   " -o " + out.string(),
                               scratch.dir());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // A cue starts on the first frame at or after its start time and ends before the frame at its
    // end time. At 15 frames a second, frame 8 is at about 533 ms and frame 15 at 1000 ms, so cue
    // 1 gives frames 8-14. At 10 frames a second it gives frames 5-9.
    EXPECT_NE(run.err.find(c.firstCue), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.secondCue), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(c.expectedWay), std::string::npos) << run.err;
    // Each cue's report line carries a text-error figure. The run's summary names the original it
    // was compared against.
    EXPECT_NE(run.err.find("; text error "), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(" against " + original.string()), std::string::npos) << run.err;

    // Both files are decoded in full. The frame count, the slot size and every sound hand-over
    // (its slot and its bytes) must match, so burning text leaves the audio untouched.
    const DecodedMovie before = DecodeWholeMovie(ReadWholeFile(original.string()));
    const DecodedMovie after = DecodeWholeMovie(ReadWholeFile(out.string()));
    ASSERT_EQ(after.frames.size(), before.frames.size());
    EXPECT_EQ(after.slotBytes, before.slotBytes);
    ASSERT_EQ(after.handovers.size(), before.handovers.size());
    for (std::size_t i = 0; i < before.handovers.size(); ++i) {
        ASSERT_EQ(after.handovers[i].slot, before.handovers[i].slot) << i;
        ASSERT_EQ(after.handovers[i].bytes, before.handovers[i].bytes) << "hand-over " << i;
    }

    // The expected text box comes from the same subtitle file the tool loaded. It is rendered for
    // each frame at that frame's time, taken from the original's rate. That box is the only area
    // where a frame may change.
    auto opened = OriginalFrames::Open(original.string());
    ASSERT_TRUE(opened) << opened.Error().Message();
    const auto& movie = *opened;
    auto track = subtitles::SubtitleTrack::Load(srt.string());
    ASSERT_TRUE(track) << track.Error().Message();
    const int w = before.width, h = before.height;
    int framesWithText = 0;
    for (std::size_t n = 0; n < before.frames.size(); ++n) {
        const std::int64_t t = subtitles::FrameTimeMs(movie->Rate(), n);
        const auto& layer = (*track)->Render(t, w, h);
        // A frame without text must keep both its index bytes and its palette exactly.
        if (layer.Empty()) {
            ASSERT_EQ(after.frames[n], before.frames[n]) << "frame " << n;
            ASSERT_EQ(after.palettes[n], before.palettes[n]) << "frame " << n;
            continue;
        }
        ++framesWithText;
        int changedInside = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const auto i = static_cast<std::size_t>(y * w + x);
                const bool inside = x >= layer.x && x < layer.x + layer.width && y >= layer.y &&
                                    y < layer.y + layer.height;
                // A colour is looked up as the three bytes at 3 × index in that frame's palette.
                // Inside the box the encoder may reassign indices, so there only the colours are
                // compared.
                const auto* was = &before.palettes[n][3u * before.frames[n][i]];
                const auto* now = &after.palettes[n][3u * after.frames[n][i]];
                const bool same = std::equal(was, was + 3, now);
                // Outside the box both the index and the colour it names must be unchanged.
                if (!inside) {
                    ASSERT_EQ(after.frames[n][i], before.frames[n][i])
                        << "frame " << n << " at " << x << "," << y;
                    ASSERT_TRUE(same) << "frame " << n << " at " << x << "," << y;
                }
                // The bool adds 1 for each pixel inside the box whose colour changed.
                changedInside += inside && !same;
            }
        }
        // More than 20 changed pixels in the box shows the text was really drawn, not merely
        // allowed.
        EXPECT_GT(changedInside, 20) << "frame " << n << ": the text is there";
    }
    EXPECT_EQ(framesWithText, c.framesWithText);

    // The exporter burns the same text the same way.
    const fs::path burnt = scratch.dir() / "burnt.rgb", dropIn = scratch.dir() / "dropin.rgb";
    const std::string exporter = ORVANE_EXPORT_BIN;
    // Stderr goes to /dev/null to keep the exporter's messages out of the test log. On POSIX,
    // std::system returns 0 only when the command exited with status 0.
    ASSERT_EQ(std::system((exporter + " --subtitles " + srt.string() + " --video " +
                           burnt.string() + " " + original.string() + " 2>/dev/null")
                              .c_str()),
              0);
    ASSERT_EQ(
        std::system((exporter + " --video " + dropIn.string() + " " + out.string() + " 2>/dev/null")
                        .c_str()),
        0);
    // Comparing with == inside EXPECT_TRUE means gtest does not print both whole byte vectors when
    // they differ.
    EXPECT_TRUE(ReadWholeFile(burnt.string()) == ReadWholeFile(dropIn.string()));
}

// Both movies with sound run at 15 frames a second and show text in 7+7 frames. The full-palette
// movie has no sound, runs at 10 frames a second and shows text in 5+5 frames.
INSTANTIATE_TEST_SUITE_P(
    Movies, SubtitleDropIn,
    ::testing::Values(Case{"generated_with_sound", StudyWithSound,
                           "unused palette entries took the text's colours",
                           "cue 1, frames 8-14: ", "cue 2, frames 23-29: ", 14},
                      Case{"full_palette", FullPaletteMovie,
                           "no unused palette entry, nearest existing colours",
                           "cue 1, frames 5-9: ", "cue 2, frames 15-19: ", 10},
                      Case{"sample", nullptr, "unused palette entries took the text's colours",
                           "cue 1, frames 8-14: ", "cue 2, frames 23-29: ", 14}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SubtitleDropInErrors, ReasonsNameTheFileAndLeaveNoOutput) {
    TempFile scratch({}, "placeholder");
    const fs::path original = scratch.dir() / "ORIG.VMD";
    ASSERT_TRUE(WriteWholeFile(original.string(), StudyWithSound()));
    const fs::path bad = scratch.dir() / "bad.srt";
    std::ofstream(bad)
        << "1\n00:00:01,000 --> 00:00:02,000\nok\n\n2\n00:00:03 --> 00:00:04,000\nx\n";
    const fs::path notMovie = scratch.dir() / "text.vmd";
    std::ofstream(notMovie) << "not a movie";
    const fs::path out = scratch.dir() / "OUT.VMD";
    struct Bad {
        std::string args;
        int exitCode;
        std::string message;
    };
    // Bad input files end with exit code 1 and bad command lines with 2. When both the subtitle
    // file and the movie are bad, the subtitle error is the one reported. Extra FRAMES given
    // alongside --subtitles are a usage error.
    const Bad cases[] = {
        {"--like " + original.string() + " --subtitles " + bad.string(), 1,
         bad.string() + ": line 6: "},
        {"--like " + notMovie.string() + " --subtitles " + bad.string(), 1, "bad.srt: line 6"},
        {"--like " + original.string() + " --subtitles " + (scratch.dir() / "none.srt").string(), 1,
         "none.srt: "},
        {"--subtitles " + bad.string(), 2, "--subtitles needs --like"},
        {"--like " + original.string() + " --subtitles " + bad.string() + " frame.png", 2,
         "give no FRAMES"},
    };
    for (const auto& b : cases) {
        const ToolRun run = Encode(b.args + " -o " + out.string(), scratch.dir());
        EXPECT_EQ(run.exitCode, b.exitCode) << b.args;
        EXPECT_NE(run.err.find(b.message), std::string::npos) << run.err;
        // Every refusal must leave no output file behind.
        EXPECT_FALSE(fs::exists(out)) << b.args;
    }
    // The ofstream truncates bad.srt, so it now holds only the valid first cue. The not-a-movie
    // error is then the one reported.
    std::ofstream(bad) << "1\n00:00:01,000 --> 00:00:02,000\nok\n";
    const ToolRun refused = Encode("--like " + notMovie.string() + " --subtitles " + bad.string() +
                                       " -o " + out.string(),
                                   scratch.dir());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_NE(refused.err.find(notMovie.string() + ": "), std::string::npos) << refused.err;
    EXPECT_FALSE(fs::exists(out));
}

TEST(SubtitleDropIn, TheReportWarnsWhenTheMovieGrowsByMoreThanHalf) {
    TempFile scratch({}, "placeholder");
    // One colour throughout: its frames store next to nothing, the text a lot.
    MovieInput flat;
    flat.width = 160;
    flat.height = 100;
    // Every frame is colour index 3 over an all-zero palette.
    for (int f = 0; f < 40; ++f) {
        flat.pictures.push_back(Picture(160, 100, 3));
        flat.palettes.push_back(Palette{});
    }
    const fs::path srt = scratch.dir() / "cues.srt";
    std::ofstream(srt) << kCues;
    // The flat movie stores almost nothing, so added text more than doubles the output and must be
    // warned about. The study movie must grow by less than half and get no warning.
    for (const auto& [movie, warned] :
         {std::pair{EncodeMovie(flat).file, true}, std::pair{StudyWithSound(), false}}) {
        const fs::path original = scratch.dir() / "ORIG.VMD", out = scratch.dir() / "OUT.VMD";
        ASSERT_TRUE(WriteWholeFile(original.string(), movie));
        const ToolRun run = Encode("--like " + original.string() + " --subtitles " + srt.string() +
                                       " -o " + out.string(),
                                   scratch.dir());
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // This ratio is the output's size over the original's. The warning is expected exactly
        // when it exceeds 1.5.
        const auto grown =
            static_cast<double>(fs::file_size(out)) / static_cast<double>(fs::file_size(original));
        EXPECT_EQ(grown > 1.5, warned) << grown;
        // The warning names the output file after the tool's prefix.
        EXPECT_EQ(run.err.find("orvane-encode: warning: " + out.string() + " is ") !=
                      std::string::npos,
                  warned)
            << run.err;
    }
}

// Files past the subtitle limits, and files that are no subtitle file at all
// (a FIFO is never waited on, /dev/zero and a 1 GiB file never read), are
// refused with one line before any output, which is not written.
TEST(SubtitleDropInErrors, HostileFilesAreRefusedBeforeAnyOutput) {
    TempFile scratch({}, "placeholder");
    const fs::path dir = scratch.dir();
    const fs::path original = dir / "ORIG.VMD";
    ASSERT_TRUE(WriteWholeFile(original.string(), StudyWithSound()));
    std::vector<std::pair<std::string, std::string>> cases; // path, reason
    // Each hostile case gives a file name, the bytes to write and the reason expected in the
    // message. The bytes are written in binary mode so they reach the file unaltered.
    for (const HostileSubtitle& h : HostileSubtitles()) {
        std::ofstream(dir / h.name, std::ios::binary) << h.text;
        cases.emplace_back((dir / h.name).string(), h.reason);
    }
    // The file is created empty, then resize_file sets it to 1 << 30 = 1073741824 bytes without
    // the test writing them.
    std::ofstream(dir / "huge.srt").close();
    fs::resize_file(dir / "huge.srt", 1ull << 30);
    fs::create_directory(dir / "folder.srt");
    // Opening a FIFO for reading waits for a writer, so the tool has to refuse it by its file type
    // before reading.
    ASSERT_EQ(::mkfifo((dir / "fifo.srt").c_str(), 0600), 0);
    cases.insert(cases.end(), {{(dir / "huge.srt").string(), "1073741824 bytes is above the limit"},
                               {(dir / "folder.srt").string(), "a directory, not a subtitle file"},
                               {(dir / "fifo.srt").string(), "a FIFO, not a subtitle file"},
                               {"/dev/zero", "a device, not a subtitle file"}});
    const fs::path out = dir / "OUT.VMD";
    for (const auto& [path, reason] : cases) {
        const ToolRun run = Encode(
            "--like " + original.string() + " --subtitles " + path + " -o " + out.string(), dir);
        EXPECT_EQ(run.exitCode, 1) << path;
        // Position 0 means the message opens stderr, prefixed with the tool's name and the path.
        EXPECT_EQ(run.err.find("orvane-encode: " + path + ": " + reason), 0u) << run.err;
        // Exactly one newline means the refusal is a single line.
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_FALSE(fs::exists(out)) << path;
    }
}

// An RGB PNG: a checkerboard of two colours that moves with `f`.
void WriteFramePng(const fs::path& path, int w, int h, int f) {
    Bytes rgb;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // The checkerboard uses 8-pixel squares that move one pixel left for each step of f.
            // Every component is a multiple of 4, so a 6-bit palette holds it exactly; green is
            // 4·f, so f must stay below 64.
            const bool on = ((x + f) / 8 + y / 8) % 2 == 0;
            rgb.insert(rgb.end(),
                       {static_cast<std::uint8_t>(on ? 252 : 16), static_cast<std::uint8_t>(4 * f),
                        static_cast<std::uint8_t>(on ? 40 : 200)});
        }
    // This uses libpng's simplified API. A row stride of 0 means rows are packed, 3·w bytes each,
    // and the 0 before the buffer leaves 8-bit samples as they are.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w);
    image.height = static_cast<png_uint_32>(h);
    image.format = PNG_FORMAT_RGB;
    ASSERT_NE(png_image_write_to_file(&image, path.string().c_str(), 0, rgb.data(), 0, nullptr), 0);
}

TEST(RedrawnDropIn, FramesFromFirstOnAreReplacedAndTheSoundStaysByteForByte) {
    TempFile scratch({}, "placeholder");
    const fs::path original = scratch.dir() / "ORIG.VMD";
    ASSERT_TRUE(WriteWholeFile(original.string(), StudyWithSound()));
    fs::create_directory(scratch.dir() / "cards");
    for (int f = 0; f < 5; ++f)
        WriteFramePng(scratch.dir() / "cards" / ("card" + std::to_string(f) + ".png"), 160, 100, f);
    const fs::path out = scratch.dir() / "OUT.VMD";
    // --first 10 puts the five cards, in name order, at frames 10-14 and keeps the rest.
    const ToolRun run = Encode("--like " + original.string() + " --first 10 " +
                                   (scratch.dir() / "cards").string() + " -o " + out.string(),
                               scratch.dir());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("frames 10-14 are the pictures given, exactly"), std::string::npos)
        << run.err;

    const DecodedMovie before = DecodeWholeMovie(ReadWholeFile(original.string()));
    const DecodedMovie after = DecodeWholeMovie(ReadWholeFile(out.string()));
    ASSERT_EQ(after.frames.size(), before.frames.size());
    ASSERT_EQ(after.handovers.size(), before.handovers.size());
    for (std::size_t i = 0; i < before.handovers.size(); ++i)
        ASSERT_EQ(after.handovers[i].bytes, before.handovers[i].bytes) << "hand-over " << i;
    for (std::size_t n = 0; n < before.frames.size(); ++n) {
        if (n >= 10 && n < 15) {
            // The card, colour for colour: two colours of 6-bit components.
            const Bytes& px = after.frames[n];
            const Palette& pal = after.palettes[n];
            // Every 7th row and every 5th column are sampled.
            for (int y = 0; y < 100; y += 7)
                for (int x = 0; x < 160; x += 5) {
                    // f is the card number again, so the expected colour is computed as
                    // WriteFramePng drew it.
                    const int f = static_cast<int>(n) - 10;
                    const bool on = ((x + f) / 8 + y / 8) % 2 == 0;
                    const std::size_t e = 3u * px[static_cast<std::size_t>(y * 160 + x)];
                    // A palette component times 4 gives back the card's 8-bit value, e.g. 63 × 4 =
                    // 252.
                    ASSERT_EQ(pal[e] * 4, on ? 252 : 16) << n;
                    ASSERT_EQ(pal[e + 1] * 4, 4 * f) << n;
                    ASSERT_EQ(pal[e + 2] * 4, on ? 40 : 200) << n;
                }
            continue;
        }
        ASSERT_EQ(after.frames[n], before.frames[n]) << "frame " << n;
        ASSERT_EQ(after.palettes[n], before.palettes[n]) << "frame " << n;
    }

    EXPECT_NE(run.err.find("pictures exact"), std::string::npos) << run.err;

    // Without --first the pictures replace the first frames; the sound is
    // still the original's. A picture of more than 256 colours is mapped,
    // and the summary names it with its PSNR.
    Bytes many;
    // Red is x and green is 2y, so all 16000 pixels differ in colour, far above 256. The picture
    // therefore has to be mapped, not copied exactly. Blue, x + y, wraps past 255.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 160; ++x)
            many.insert(many.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(2 * y),
                                     static_cast<std::uint8_t>(x + y)});
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = 160;
    image.height = 100;
    image.format = PNG_FORMAT_RGB;
    const fs::path manyPng = scratch.dir() / "many.png";
    ASSERT_NE(png_image_write_to_file(&image, manyPng.string().c_str(), 0, many.data(), 0, nullptr),
              0);
    // Without --first, card0 and many.png replace frames 0 and 1.
    const ToolRun fromStart = Encode("--like " + original.string() + " " +
                                         (scratch.dir() / "cards" / "card0.png").string() + " " +
                                         manyPng.string() + " -o " + out.string() + ".start",
                                     scratch.dir());
    ASSERT_EQ(fromStart.exitCode, 0) << fromStart.err;
    EXPECT_NE(fromStart.err.find("frames 0-1 are the pictures given, mapped"), std::string::npos)
        << fromStart.err;
    EXPECT_NE(fromStart.err.find("dB PSNR against the input at worst (frame 1)"), std::string::npos)
        << fromStart.err;
    const DecodedMovie start = DecodeWholeMovie(ReadWholeFile(out.string() + ".start"));
    ASSERT_EQ(start.frames.size(), before.frames.size());
    ASSERT_EQ(start.handovers.size(), before.handovers.size());
    for (std::size_t i = 0; i < before.handovers.size(); ++i)
        ASSERT_EQ(start.handovers[i].bytes, before.handovers[i].bytes) << "hand-over " << i;
    // Frame 0 is now card0, so it cannot equal the original's frame 0. From frame 2 on, every
    // frame must be untouched.
    EXPECT_NE(start.frames[0], before.frames[0]);
    for (std::size_t n = 2; n < before.frames.size(); ++n)
        ASSERT_EQ(start.frames[n], before.frames[n]) << "frame " << n;

    // Pictures past the original's end, or of another size, are refused.
    const ToolRun late =
        Encode("--like " + original.string() + " --first 36 " + (scratch.dir() / "cards").string() +
                   " -o " + out.string() + ".late",
               scratch.dir());
    EXPECT_EQ(late.exitCode, 1);
    EXPECT_NE(late.err.find("has 40 frames: 5 pictures from frame 36 go past its last"),
              std::string::npos)
        << late.err;
    WriteFramePng(scratch.dir() / "small.png", 80, 50, 0);
    const ToolRun small =
        Encode("--like " + original.string() + " " + (scratch.dir() / "small.png").string() +
                   " -o " + out.string() + ".small",
               scratch.dir());
    EXPECT_EQ(small.exitCode, 1);
    EXPECT_NE(small.err.find("small.png: the picture is 80x50"), std::string::npos) << small.err;
    // More pictures than the original has frames need a new sound.
    std::string fortyOne;
    // Forty-one copies of one card make one picture more than the original's 40 frames.
    for (int i = 0; i < 41; ++i)
        fortyOne += " " + (scratch.dir() / "cards" / "card0.png").string();
    const ToolRun longer = Encode(
        "--like " + original.string() + fortyOne + " -o " + out.string() + ".long", scratch.dir());
    EXPECT_EQ(longer.exitCode, 1);
    EXPECT_NE(longer.err.find("has 40 frames, 41 pictures are more: the original's sound is kept "
                              "as it is; give --audio DUB.wav"),
              std::string::npos)
        << longer.err;
    // None of the three refused runs may write its output.
    EXPECT_FALSE(fs::exists(out.string() + ".late") || fs::exists(out.string() + ".small") ||
                 fs::exists(out.string() + ".long"));
}

// A mono 16-bit PCM WAV file of a sine at `rate`.
void WriteSineWav(const fs::path& path, std::uint32_t rate, std::size_t samples) {
    // The file is a 44-byte RIFF header followed by the samples. The RIFF size is 36 plus the data
    // bytes. The fmt chunk is 16 bytes: PCM format 1, one channel, the rate, a byte rate of rate ×
    // 2, a block align of 2 and 16 bits.
    Bytes wav;
    auto u32 = [&](std::uint32_t v) { AppendU32(wav, v); };
    auto text = [&](const char* t) { wav.insert(wav.end(), t, t + 4); };
    text("RIFF");
    u32(static_cast<std::uint32_t>(36 + 2 * samples));
    text("WAVE");
    text("fmt ");
    u32(16);
    AppendU16(wav, 1);
    AppendU16(wav, 1);
    u32(rate);
    u32(rate * 2);
    AppendU16(wav, 2);
    AppendU16(wav, 16);
    text("data");
    u32(static_cast<std::uint32_t>(2 * samples));
    for (std::size_t i = 0; i < samples; ++i)
        AppendI16(wav, static_cast<std::int16_t>(12000 * std::sin(static_cast<double>(i) * 0.05)));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
}

TEST(DubbedDropIn, KeepsThePicturesExactlyAndPlaysTheNewSound) {
    TempFile scratch({}, "placeholder");
    const fs::path original = scratch.dir() / "ORIG.VMD";
    ASSERT_TRUE(WriteWholeFile(original.string(), StudyWithSound()));
    // Longer than the movie's 40 frames and its ring of slices: cut to its length.
    WriteSineWav(scratch.dir() / "dub.wav", 22050, 60 * 1470);
    const fs::path out = scratch.dir() / "OUT.VMD";
    const ToolRun run = Encode("--like " + original.string() + " --audio " +
                                   (scratch.dir() / "dub.wav").string() + " -o " + out.string(),
                               scratch.dir());
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("the pictures and palettes kept exactly; sound from"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("cut to the movie's length"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("dB SNR against the input"), std::string::npos) << run.err;

    const DecodedMovie before = DecodeWholeMovie(ReadWholeFile(original.string()));
    const DecodedMovie after = DecodeWholeMovie(ReadWholeFile(out.string()));
    // A dub leaves every frame and every palette exactly as they were.
    ASSERT_EQ(after.frames, before.frames);
    ASSERT_EQ(after.palettes, before.palettes);
    EXPECT_EQ(after.sampleRate, before.sampleRate);
    EXPECT_EQ(after.slotBytes, before.slotBytes);
    // The hand-overs, appended in order, are the sound as it plays.
    Bytes played;
    for (const Handover& h : after.handovers)
        played.insert(played.end(), h.bytes.begin(), h.bytes.end());
    const std::vector<std::int16_t> samples = Samples16(played);
    double signal = 0, noise = 0;
    // The comparison covers only the movie's 58800 samples. The expected sine is recomputed with
    // the same int16 truncation.
    for (std::size_t i = 0; i < samples.size() && i < 40 * 1470; ++i) {
        const double want =
            static_cast<std::int16_t>(12000 * std::sin(static_cast<double>(i) * 0.05));
        signal += want * want;
        noise += (samples[i] - want) * (samples[i] - want);
    }
    // SNR is 10·log10(signal/noise) in dB. Taking the max with 1 avoids dividing by zero when the
    // samples match exactly. Above 30 dB, the noise energy is under a thousandth of the signal.
    EXPECT_GT(10 * std::log10(signal / std::max(noise, 1.0)), 30.0) << "the dub is what plays";

    // 1000 samples are enough for this case, since the rate mismatch with the 22050 Hz original is
    // refused whatever the length.
    WriteSineWav(scratch.dir() / "fast.wav", 44100, 1000);
    const ToolRun wrong =
        Encode("--like " + original.string() + " --audio " + (scratch.dir() / "fast.wav").string() +
                   " -o " + out.string() + ".fast",
               scratch.dir());
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find(
                  "fast.wav: 44100 Hz, 1 channel(s); the original plays 22050 Hz, 1 channel(s)"),
              std::string::npos)
        << wrong.err;
    EXPECT_FALSE(fs::exists(out.string() + ".fast"));
}

} // namespace
} // namespace orvane::testing
