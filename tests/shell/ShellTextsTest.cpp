// The texts the shell builds itself: the title's name part and the About box.
#include "AboutBox.h"
#include "ShellState.h"

#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>

namespace orvane {
namespace {

// Slash and backslash both count as separators, even mixed in one path, and so does a drive
// letter's colon. A path ending in a separator has an empty name.
TEST(NamePart, KeepsWhatFollowsTheLastSeparator) {
    const struct {
        std::string path;
        std::string name;
    } cases[] = {
        {"intro.vmd", "intro.vmd"},
        {"movies/intro.vmd", "intro.vmd"},
        {"/home/someone/movies/intro.vmd", "intro.vmd"},
        {"C:\\GAME\\VMD\\intro.vmd", "intro.vmd"},
        {"C:intro.vmd", "intro.vmd"},
        {"C:\\GAME/VMD\\intro.vmd", "intro.vmd"},
        {"movies/", ""},
        {"", ""},
        {"my movie.vmd", "my movie.vmd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NamePart(c.path), c.name) << c.path;
}

// The cap counts bytes, not characters. 254 'a' plus a two-byte character is 256 bytes, so the
// character is dropped whole; 253 'a' plus it is exactly 255 and is kept.
TEST(NamePart, TakesAtMost255BytesAndNeverSplitsACharacter) {
    EXPECT_EQ(NamePart("dir/" + std::string(300, 'a')), std::string(255, 'a'));
    // 254 ASCII bytes, then a two-byte character that would straddle byte 255.
    const std::string name = std::string(254, 'a') + "\xC3\xA9" + "b.vmd";
    EXPECT_EQ(NamePart(name), std::string(254, 'a'));
    EXPECT_EQ(NamePart(std::string(253, 'a') + "\xC3\xA9" + "b"),
              std::string(253, 'a') + "\xC3\xA9");
}

TEST(AboutBox, HoldsTheTenLinesWithNoLineFeedAfterTheLast) {
    // A line feed after the last line would make split return an eleventh, empty entry, so the
    // count of 10 also checks that there is none.
    const QStringList lines = AboutText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 10) << AboutText().toStdString();
    EXPECT_EQ(lines[0], "Orvane v0.05x");
    EXPECT_FALSE(lines[1].isEmpty());
    EXPECT_TRUE(lines[1].contains("Orvane"));
    EXPECT_TRUE(lines[2].contains("Orvane"));
    EXPECT_TRUE(lines[2].contains("suggestions"));
    EXPECT_FALSE(lines[2].contains('@')) << "no personal e-mail addresses";
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], "Commandline usage:");
    EXPECT_EQ(lines[5], "  orvane file.vmd");
    EXPECT_EQ(lines[6], "");
    EXPECT_EQ(lines[7], "and...");
    EXPECT_EQ(lines[8], "");
    EXPECT_EQ(lines[9], "Happy New Year!");
}

TEST(AboutBox, IsAPlainBoxWithOnlyOkOwnedAsAsked) {
    QWidget owner;
    // The cast gives the list the type QWidget*, so one loop checks a box with no owner and one
    // owned by a widget.
    for (QWidget* wanted : {static_cast<QWidget*>(nullptr), &owner}) {
        const auto box = MakeAboutBox(wanted);
        EXPECT_EQ(box->parentWidget(), wanted);
        EXPECT_EQ(box->windowTitle(), "About...");
        EXPECT_EQ(box->text(), AboutText());
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->icon(), QMessageBox::NoIcon);
        EXPECT_EQ(box->standardButtons(), QMessageBox::Ok);
    }
}

} // namespace
} // namespace orvane
