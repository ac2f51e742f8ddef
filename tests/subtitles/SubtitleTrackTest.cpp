/*
 * These tests cover SubtitleTrack for both SubRip and ASS: loading from text or from a file, which
 * events are active at a millisecond, and the TextLayer that Render draws for a picture size.
 * Covers restates the frame-time rule in whole numbers, so ActiveEvents, FrameTimeMs and
 * FirstFrameAtOrAfter can be checked frame by frame. Other tests check placement, scaling, colour,
 * character layout, error messages naming the file and line, and FindSubtitlesBeside's lookup of a
 * file beside the movie.
 */
#include "subtitles/SubtitleTrack.h"
#include "subtitles/SubtitleClock.h"

#include "TempFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace orvane::subtitles {
namespace {

// Returns null after recording the failure, so the caller's ASSERT_TRUE ends the test.
std::unique_ptr<SubtitleTrack> Track(const std::string& text, SubtitleFormat format) {
    auto loaded = SubtitleTrack::FromText(text, format, "test");
    if (!loaded) {
        ADD_FAILURE() << loaded.Error().Message();
        return nullptr;
    }
    return std::move(*loaded);
}

std::string AssScript(const std::string& events) {
    return "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 200\n\n"
           "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
           "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
           "Spacing, "
           "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
           "Style: Default,DejaVu Sans,16,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,"
           "100,0,0,1,1,0,2,10,10,10,1\n\n[Events]\n"
           "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n" +
           events;
}

// Frame n lies in [start, end) exactly: n / rate >= start and n / rate < end,
// in whole numbers.
bool Covers(const FrameRate& rate, std::uint64_t n, std::int64_t startMs, std::int64_t endMs) {
    // Time n * den / num seconds is compared as n * 1000 * den against ms * num. For example, at
    // 15/1, frame 15 gives 15000, equal to 1000 * 15, so a cue starting at 1000 ms covers it.
    const std::uint64_t t = n * 1000 * rate.den; // frame time x num
    return t >= static_cast<std::uint64_t>(startMs) * rate.num &&
           t < static_cast<std::uint64_t>(endMs) * rate.num;
}

TEST(SubtitleClock, ACueCoversExactlyTheFramesWhoseTimeFallsInside) {
    // Cue edges on, just before and just after frame times, at whole and
    // fractional frame rates (the second is 22050 Hz with 1024-sample slices).
    const std::string srt = "1\n00:00:01,000 --> 00:00:02,000\na\n\n"
                            "2\n00:00:02,322 --> 00:00:02,323\nb\n\n"
                            "3\n00:00:03,390 --> 00:00:04,001\nc\n";
    auto track = Track(srt, SubtitleFormat::SubRip);
    ASSERT_TRUE(track);
    // 22050/1024 is about 21.53 frames a second, so frame times fall between whole milliseconds.
    for (const FrameRate rate : {FrameRate{15, 1}, FrameRate{22050, 1024}, FrameRate{10, 1}}) {
        for (std::uint64_t n = 0; n < 120; ++n) {
            // Each cue must be active at frame n exactly when Covers says so.
            const auto active = track->ActiveEvents(FrameTimeMs(rate, n));
            for (std::size_t e = 0; e < track->EventCount(); ++e) {
                const bool shown = std::find(active.begin(), active.end(), e) != active.end();
                EXPECT_EQ(shown, Covers(rate, n, track->Event(e).startMs, track->Event(e).endMs))
                    << "rate " << rate.num << "/" << rate.den << " frame " << n << " cue " << e;
            }
        }
        for (std::size_t e = 0; e < track->EventCount(); ++e) {
            // The first frame at or after the start must be covered, and the frame before it must
            // not be. The end INT64_MAX / 100000 leaves the cue open yet stays within 64 bits
            // after multiplying by a num of 22050.
            const auto first = FirstFrameAtOrAfter(rate, track->Event(e).startMs);
            EXPECT_TRUE(Covers(rate, first, track->Event(e).startMs, INT64_MAX / 100000) &&
                        (first == 0 ||
                         !Covers(rate, first - 1, track->Event(e).startMs, INT64_MAX / 100000)));
        }
    }
    // The renderer agrees with the event times: text at 1999 ms, none at 2000.
    EXPECT_FALSE(track->Render(1999, 320, 200).Empty());
    // The end is exclusive: cue 1 ends at 2000 ms.
    EXPECT_TRUE(track->Render(2000, 320, 200).Empty());
}

TEST(SubtitleTrack, OverlappingCuesShowTogether) {
    auto track = Track(
        "1\n00:00:01,000 --> 00:00:03,000\nupper\n\n2\n00:00:02,000 --> 00:00:04,000\nlower\n",
        SubtitleFormat::SubRip);
    ASSERT_TRUE(track);
    // At 2500 ms both cues are active, in file order.
    EXPECT_EQ(track->ActiveEvents(2500), (std::vector<std::size_t>{0, 1}));
    const int oneHeight = track->Render(1500, 320, 200).height;
    const int twoHeight = track->Render(2500, 320, 200).height;
    // Two stacked lines must be clearly taller than one line.
    EXPECT_GT(twoHeight, oneHeight * 3 / 2)
        << "the two cues are stacked, not drawn over each other";
}

TEST(SubtitleTrack, AssPositionIsHonouredAtEverySize) {
    auto track = Track(
        AssScript("Dialogue: 0,0:00:00.00,0:00:05.00,Default,,0,0,0,,{\\an5\\pos(80,50)}XX\n"
                  "Dialogue: "
                  "0,0:00:06.00,0:00:07.00,Default,,0,0,0,,{\\an7\\pos(200,150)\\c&H0000FF&}X\n"),
        SubtitleFormat::Ass);
    ASSERT_TRUE(track);
    for (int scale : {1, 3}) {
        const TextLayer& centred = track->Render(1000, 320 * scale, 200 * scale);
        ASSERT_FALSE(centred.Empty());
        // With \an5 the box is centred on \pos. Positions scale with the picture against PlayRes
        // 320 x 200, so at scale 3 the centre is (240, 150) within 9 pixels.
        EXPECT_NEAR(centred.x + centred.width / 2.0, 80.0 * scale, 3.0 * scale);
        EXPECT_NEAR(centred.y + centred.height / 2.0, 50.0 * scale, 3.0 * scale);
        const TextLayer& corner = track->Render(6500, 320 * scale, 200 * scale);
        ASSERT_FALSE(corner.Empty());
        // With \an7 the box's top-left corner sits at the position.
        EXPECT_NEAR(corner.x, 200.0 * scale, 2.0 * scale);
        EXPECT_NEAR(corner.y, 150.0 * scale, 2.0 * scale);
        // The override's colour (ASS writes BGR): red fill, black outline.
        ASSERT_FALSE(corner.colours.empty());
        bool red = false;
        for (const auto& c : corner.colours) {
            // &H0000FF& read in BGR order is red.
            red = red || (c.r == 255 && c.g == 0 && c.b == 0);
        }
        EXPECT_TRUE(red);
    }
}

TEST(SubtitleTrack, TextSizeFollowsThePicture) {
    auto track = Track("1\n00:00:00,000 --> 00:00:01,000\nHello\n", SubtitleFormat::SubRip);
    ASSERT_TRUE(track);
    const int small = track->Render(0, 320, 200).height;
    const int large = track->Render(0, 1280, 800).height;
    // 1280 x 800 is four times 320 x 200 on each side, so the height should be about four times as
    // large, within one small height.
    EXPECT_NEAR(large, 4 * small, small);
    const TextLayer& bottom = track->Render(0, 320, 200);
    // The layer must start below 150, the lower quarter of the picture.
    EXPECT_GT(bottom.y, 200 * 3 / 4) << "a plain cue sits at the bottom";
}

// The UTF-8 bytes of `text` taken one by one as Latin-1 characters.
std::string Mojibake(const std::string& text) {
    std::string out;
    for (unsigned char b : text) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            // Each high byte becomes the two-byte UTF-8 form of that Latin-1 character. For
            // example, 0xD0 becomes 0xC3 0x90.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

TEST(SubtitleTrack, AccentsCyrillicAndGreekAreLaidOutAsCharacters) {
    // Each word is laid out about as wide as its Latin transliteration, far
    // from what its bytes would give if they were taken as Latin-1.
    struct Word {
        std::string text, latin;
    };
    const Word words[] = {
        {"Привет", "Privet"}, {"Καλημέρα", "Kalimera"}, {"Éléphant à façon", "Elephant a facon"}};
    std::string srt;
    // Nine cues of one second each: a word's native, Latin and mojibake forms at seconds 3i, 3i+1
    // and 3i+2. n stays below 10, so "00:00:0" plus one digit is a valid time.
    int n = 0;
    for (const auto& w : words) {
        for (const std::string& t : {w.text, w.latin, Mojibake(w.text)}) {
            srt += std::to_string(n + 1) + "\n00:00:0" + std::to_string(n) + ",000 --> 00:00:0" +
                   std::to_string(n + 1) + ",000\n" + t + "\n\n";
            ++n;
        }
    }
    auto track = Track(srt, SubtitleFormat::SubRip);
    ASSERT_TRUE(track);
    for (int i = 0; i < n / 3; ++i) {
        // Each form is rendered half a second into its cue.
        const int native = track->Render(i * 3000 + 500, 640, 400).width;
        const int latin = track->Render(i * 3000 + 1500, 640, 400).width;
        const int wrong = track->Render(i * 3000 + 2500, 640, 400).width;
        ASSERT_GT(latin, 0);
        // The native width must be closer to the Latin width than half the mojibake's distance
        // from it.
        EXPECT_LT(std::abs(native - latin), std::abs(wrong - latin) / 2) << words[i].text;
    }
}

TEST(SubtitleTrack, UnreadableFilesNameTheFileAndTheLine) {
    struct Bad {
        const char* name;
        std::string text;
        const char* expected;
    };
    const Bad cases[] = {
        {"cues.srt", "1\n00:00:01,000 --> 00:00:02,000\nA\n\nnonsense\n", "line 5: "},
        {"style.ass", "[V4+ Styles]\nnothing\n", "line 1: "},
        {"short.ass", AssScript("Dialogue: 0,0:00:00.00,0:00:01.00,Default\n"), "line 12: "},
        {"time.ass", AssScript("Dialogue: 0,soon,0:00:01.00,Default,,0,0,0,,x\n"), "line 12: "},
    };
    // The TempFile is used only for its directory.
    orvane::testing::TempFile dir({}, "placeholder");
    for (const auto& c : cases) {
        const std::string path = (dir.dir() / c.name).string();
        std::ofstream(path, std::ios::binary) << c.text;
        const auto loaded = SubtitleTrack::Load(path);
        ASSERT_FALSE(loaded) << c.name;
        // The message must begin with the path, then ": line N: ".
        EXPECT_EQ(loaded.Error().Message().rfind(path + ": " + c.expected, 0), 0u)
            << loaded.Error().Message();
    }
    const auto missing = SubtitleTrack::Load((dir.dir() / "none.srt").string());
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.Error().Message().find("none.srt: "), std::string::npos);
}

TEST(SubtitleTrack, FilesBesideTheMovieAreFoundInAnyCase) {
    orvane::testing::TempFile dir({}, "placeholder");
    std::ofstream(dir.dir() / "INTRO.VMD") << "x";
    std::ofstream(dir.dir() / "intro.Srt") << "1\n00:00:00,000 --> 00:00:01,000\nx\n";
    std::ofstream(dir.dir() / "intro2.srt") << "";
    std::ofstream(dir.dir() / "other.ass") << "";
    // Names are matched by stem without regard to case: INTRO.VMD finds intro.Srt. The movie
    // itself need not exist, so other.vmd finds other.ass, and intro2x.vmd matches nothing.
    EXPECT_EQ(FindSubtitlesBeside((dir.dir() / "INTRO.VMD").string()),
              (dir.dir() / "intro.Srt").string());
    EXPECT_EQ(FindSubtitlesBeside((dir.dir() / "other.vmd").string()),
              (dir.dir() / "other.ass").string());
    EXPECT_EQ(FindSubtitlesBeside((dir.dir() / "intro2x.vmd").string()), "");
    // Read by the content when the name says nothing: an .ASS in capitals is still ASS.
    std::ofstream(dir.dir() / "CAPS.ASS")
        << AssScript("Dialogue: 0,0:00:00.00,0:00:01.00,Default,,0,0,0,,hi\n");
    // The capitalised .ASS file must still load with its one event.
    const auto loaded = SubtitleTrack::Load((dir.dir() / "CAPS.ASS").string());
    ASSERT_TRUE(loaded) << loaded.Error().Message();
    EXPECT_EQ((*loaded)->EventCount(), 1u);
}

} // namespace
} // namespace orvane::subtitles
