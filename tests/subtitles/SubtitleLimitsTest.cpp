// What a subtitle file may cost: only a regular file of at most 4 MiB is
// read (a directory, a FIFO, a device and a huge file refused at once, with
// the reason), and text past the limits of SubtitleLimits.h is refused before
// anything is rendered, with one line naming the cue and the limit, while
// ordinary text stays within them at any picture size.
#include "subtitles/SubtitleLimits.h"
#include "subtitles/SubtitleTrack.h"

#include "HostileSubtitles.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace orvane::subtitles {
namespace {

namespace fs = std::filesystem;
using testing::HostileSubtitles;

SubtitleFormat FormatOf(const std::string& name) {
    return name.ends_with(".ass") ? SubtitleFormat::Ass : SubtitleFormat::SubRip;
}

TEST(SubtitleLimits, EveryHostileFileIsRefusedWithOneLineNamingTheCueAndTheLimit) {
    for (const auto& h : HostileSubtitles()) {
        SCOPED_TRACE(h.name);
        auto loaded = SubtitleTrack::FromText(h.text, FormatOf(h.name), h.name);
        ASSERT_TRUE(loaded) << loaded.Error().Message();
        for (auto [w, h2] : {std::pair{320, 200}, {2560, 1600}}) {
            const auto within = (*loaded)->CheckLimits(w, h2);
            ASSERT_FALSE(within);
            const std::string& why = within.Error().Message();
            EXPECT_EQ(why.rfind(h.name + ": " + h.reason, 0), 0u) << why;
            EXPECT_EQ(why.find('\n'), std::string::npos) << why;
        }
    }
    // The limit is given for the picture it is checked against.
    auto big = SubtitleTrack::FromText(HostileSubtitles()[0].text, SubtitleFormat::Ass, "my.ass");
    ASSERT_TRUE(big);
    EXPECT_EQ((*big)->CheckLimits(320, 200).Error().Message(),
              "my.ass: cue 1 (0:01.0): font size 10000 is above the limit of 576 for a 320x200 "
              "picture");
}

TEST(SubtitleLimits, OrdinaryTextStaysWithinAtAnySize) {
    const std::string ass =
        "[Script Info]\nScriptType: v4.00+\nPlayResX: 640\nPlayResY: 480\n\n"
        "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
        "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, "
        "Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
        "Style: Default,DejaVu Sans,36,&H00FFFFFF,&H000000FF,&H00000000,&H80000000,0,0,0,0,100,"
        "100,0,0,1,2.5,1,2,10,10,10,1\n\n[Events]\n"
        "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
        "Dialogue: 0,0:00:01.00,0:00:04.00,Default,,0,0,0,,{\\fs60\\bord4\\blur2\\be1\\fscx120"
        "\\fsp2\\shad3\\t(0,500,\\fscy130)}A title{\\r} and an ordinary line\\Nof two lines\n"
        "Dialogue: 1,0:00:01.00,0:00:04.00,Default,,0,0,0,,{\\pos(320,60)\\p1}m 0 0 l 200 0 200 "
        "50 0 50{\\p0}\n"
        "Dialogue: 0,0:00:02.00,0:00:03.00,Default,,0,0,0,,{\\fs+2}Over{\\fax0.3} it\n";
    std::string srt;
    for (int i = 0; i < 20; ++i) // twenty cues at once, the most a film shows and more
        srt += "00:00:01,000 --> 00:00:02,000\n<i>Line</i> " + std::to_string(i) + "\n\n";
    srt += "00:00:03,000 --> 00:00:04,000\n" + std::string(300, 'x') + "\n";
    for (const auto& [text, format] :
         {std::pair{ass, SubtitleFormat::Ass}, std::pair{srt, SubtitleFormat::SubRip}}) {
        auto loaded = SubtitleTrack::FromText(text, format, "ok");
        ASSERT_TRUE(loaded) << loaded.Error().Message();
        for (auto [w, h] : {std::pair{320, 200}, {640, 480}, {2560, 1600}, {1920, 1080}}) {
            const auto within = (*loaded)->CheckLimits(w, h);
            EXPECT_TRUE(within) << w << "x" << h << ": " << within.Error().Message();
        }
    }
    // Each value just inside its bound passes, and draws.
    for (const auto& e : testing::EdgeSubtitles()) {
        auto loaded = SubtitleTrack::FromText(e.text, FormatOf(e.name), e.name);
        ASSERT_TRUE(loaded) << loaded.Error().Message();
        for (auto [w, h] : {std::pair{320, 200}, {2560, 1600}}) {
            const auto within = (*loaded)->CheckLimits(w, h);
            EXPECT_TRUE(within) << w << "x" << h << ": " << within.Error().Message();
        }
        EXPECT_FALSE((*loaded)->Render(1000, 320, 200).Empty()) << e.name;
    }
}

TEST(SubtitleLimits, OnlyARegularFileOfAtMostTheLimitIsRead) {
    testing::TempFile file({}, "at-limit.srt");
    const fs::path dir = file.dir();
    {
        std::ofstream out(file.path(), std::ios::binary);
        const std::string cue = "1\n00:00:01,000 --> 00:00:02,000\nHello\n";
        out << cue << std::string(kMaxFileBytes - cue.size(), '\n');
    }
    auto atLimit = SubtitleTrack::Load(file.path());
    ASSERT_TRUE(atLimit) << atLimit.Error().Message();
    EXPECT_EQ((*atLimit)->EventCount(), 1u);

    std::ofstream(dir / "one-more.srt", std::ios::binary) << std::string(kMaxFileBytes + 1, '\n');
    std::ofstream(dir / "huge.srt").close();
    fs::resize_file(dir / "huge.srt", 1ull << 30); // sparse: nothing is written
    fs::create_directory(dir / "folder.srt");
    ASSERT_EQ(::mkfifo((dir / "fifo.srt").c_str(), 0600), 0);
    const struct {
        std::string path, reason;
    } refused[] = {
        {(dir / "one-more.srt").string(),
         "4194305 bytes is above the limit of 4194304 bytes (4 MiB) for a subtitle file"},
        {(dir / "huge.srt").string(),
         "1073741824 bytes is above the limit of 4194304 bytes (4 MiB) for a subtitle file"},
        {(dir / "folder.srt").string(), "a directory, not a subtitle file"},
        {(dir / "fifo.srt").string(), "a FIFO, not a subtitle file"}, // never waits for a writer
        {"/dev/zero", "a device, not a subtitle file"},
        {(dir / "missing.srt").string(), "No such file or directory"},
    };
    for (const auto& r : refused) {
        const auto loaded = SubtitleTrack::Load(r.path);
        ASSERT_FALSE(loaded) << r.path;
        EXPECT_EQ(loaded.Error().Message(), r.path + ": " + r.reason);
    }
}

} // namespace
} // namespace orvane::subtitles
