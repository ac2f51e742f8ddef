// Start-up as the command line drives it: "/?" shows only the About box; a
// movie that cannot be opened says so in a window that then ends normally; a
// read error while loading ends the program with code 1.
#include "StartUp.h"
#include "MainWindow.h"
#include "ShellFixture.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

namespace orvane::shelltest {
namespace {

using StartUpTest = ShellTest;

MainWindow* FindMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    return nullptr;
}

TEST_F(StartUpTest, HelpSwitchShowsAboutWithNoOwnerAndNoWindow) {
    bool seen = false;
    const auto answer = WhenModalShows([&](QWidget* box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "About...");
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(FindMainWindow(), nullptr);
        box->close();
    });
    EXPECT_EQ(RunStartUp(player, "/?"), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(FindMainWindow(), nullptr);
}

TEST_F(StartUpTest, ArgumentsCloseToTheHelpSwitchAreMovieNames) {
    for (const char* argument : {"/h", "-?", "/?x", "/ ?", "//?"}) {
        boxes_.clear();
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); }));
            MainWindow* window = FindMainWindow();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle(), "Orvane v0.05x");
            window->close();
        });
        EXPECT_EQ(RunStartUp(player, argument), 0) << argument;
        ASSERT_EQ(boxes_.size(), 1u) << argument;
        EXPECT_EQ(boxes_[0].text, "Invalid VMD file");
        EXPECT_EQ(boxes_[0].caption, "Error");
    }
}

TEST_F(StartUpTest, NamedMovieStartsPlayingOnceTheWindowIsUp) {
    const std::string movie = WriteMovie("named movie.vmd", {.frames = 50});
    QTimer::singleShot(0, [&] {
        MainWindow* window = FindMainWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        ASSERT_TRUE(WaitFor([&] { return window->windowTitle() == "named movie.vmd [Playing]"; }));
        window->close();
    });
    EXPECT_EQ(RunStartUp(player, movie), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(StartUpTest, ReadErrorWhileLoadingEndsWithCode1) {
    const std::string cut = WriteBytes("cut.vmd", {0x2E, 0x03, 0x01});
    EXPECT_EQ(RunStartUp(player, cut), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Error");
}

TEST_F(StartUpTest, ProgramIconIsA32By32PaletteImage) {
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(32, 32)});
    const QImage image(QStringLiteral(":/orvane/orvane.png"));
    EXPECT_EQ(image.format(), QImage::Format_Indexed8);
    EXPECT_LE(image.colorCount(), 256);
}

} // namespace
} // namespace orvane::shelltest
