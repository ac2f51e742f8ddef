// Studying a movie in the window: the stepping and seeking keys, the click on
// the position bar, and when the position overlay shows.
#include "Commands.h"
#include "DisplayWidget.h"
#include "MainWindow.h"
#include "PositionOverlay.h"
#include "SeekKeys.h"
#include "ShellFixture.h"
#include "ShellState.h"
#include "engine/Player.h"

#include <QTest>

namespace orvane::shelltest {
namespace {

using StudyTest = ShellTest;

TEST(SeekKeyTarget, WhereEachKeyGoes) {
    const struct {
        int key;
        std::int32_t current;
        bool paused;
        std::int32_t expected;
    } cases[] = {
        {Qt::Key_Right, 5, true, 6},    {Qt::Key_Left, 5, true, 4},
        {Qt::Key_Right, 99, true, -1},  {Qt::Key_Left, 0, true, -1},
        {Qt::Key_Right, 5, false, 80},  {Qt::Key_Left, 80, false, 5},
        {Qt::Key_Right, 90, false, 99}, {Qt::Key_Left, 30, false, 0},
        {Qt::Key_Right, 99, false, -1}, {Qt::Key_Home, 42, true, 0},
        {Qt::Key_End, 42, false, 99},   {Qt::Key_Up, 42, true, -1},
    };
    for (const auto& c : cases) // 100 frames at 15 frames a second: 5 s is 75 frames
        EXPECT_EQ(SeekKeyTarget(c.key, c.current, 100, c.paused, 15.0), c.expected)
            << c.key << " from " << c.current << (c.paused ? " paused" : " playing");
}

TEST(PositionText, FrameAndTimes) {
    EXPECT_EQ(PositionText({10, 135, 15.0}), QString("frame 10 / 135 \u00b7 0:00.6 / 0:09.0"));
    EXPECT_EQ(PositionText({0, 27000, 15.0}), QString("frame 0 / 27000 \u00b7 0:00.0 / 30:00.0"));
    EXPECT_EQ(ClockText(61.25), QString("1:01.2"));
}

class StudyWindow : public StudyTest {
  protected:
    void Open(int frames) {
        shape_ = MovieShape{.width = 64, .height = 40, .frames = frames};
        commandLine = WriteMovie("study.vmd", shape_);
        window_ = std::make_unique<MainWindow>(player, boxes, commandLine);
        window_->show();
        ASSERT_TRUE(WaitFor([&] { return player.ShownFrame.load() >= 0; }));
        overlay_ = window_->Display()->findChild<PositionOverlay*>();
        ASSERT_NE(overlay_, nullptr);
    }
    void Pause() {
        window_->OnCommand(CM_STOP);
        ASSERT_TRUE(player.Paused.load());
    }
    void Key(int key) { QTest::keyClick(window_.get(), static_cast<Qt::Key>(key)); }
    // The frame on screen is `frame`, picture and all.
    bool Showing(int frame) {
        return WaitFor([&] {
            if (player.ShownFrame.load() != frame)
                return false;
            const QImage shown = window_->Display()->Shown();
            if (shown.size() != QSize(shape_.width, shape_.height))
                return false;
            for (int y = 0; y < shape_.height; ++y)
                for (int x = 0; x < shape_.width; ++x)
                    if (shown.pixelColor(x, y) != ShownColour(PixelIndex(frame, x, y)))
                        return false;
            return true;
        });
    }
    MovieShape shape_;
    std::unique_ptr<MainWindow> window_;
    PositionOverlay* overlay_ = nullptr;
};

TEST_F(StudyWindow, PausedKeysStepAndJumpAndNothingGoesPastTheEnds) {
    Open(200);
    Pause();
    Key(Qt::Key_Home);
    ASSERT_TRUE(Showing(0));
    // Ten quick presses, none waiting for the frame before: each counts from
    // the one asked for last, whether or not it is on screen yet.
    for (int i = 0; i < 10; ++i)
        Key(Qt::Key_Right);
    ASSERT_TRUE(Showing(10));
    Key(Qt::Key_Home);
    ASSERT_TRUE(Showing(0));
    Key(Qt::Key_Left); // before the first frame: nothing
    for (int i = 1; i <= 3; ++i) {
        Key(Qt::Key_Right);
        ASSERT_TRUE(Showing(i));
    }
    Key(Qt::Key_Left);
    ASSERT_TRUE(Showing(2));
    Key(Qt::Key_End);
    ASSERT_TRUE(Showing(199));
    Key(Qt::Key_Right); // past the last frame: nothing
    Key(Qt::Key_Left);
    ASSERT_TRUE(Showing(198));
    EXPECT_TRUE(player.Paused.load()) << "stepping keeps the movie paused";

    // Playing, Left jumps 5 seconds back (50 frames at 10 a second).
    window_->OnCommand(CM_PLAY);
    Key(Qt::Key_Left);
    ASSERT_TRUE(
        WaitFor([&] { return player.ShownFrame.load() >= 148 && player.ShownFrame.load() < 160; }));
}

TEST_F(StudyWindow, TheOverlayShowsAfterAStepOrAPauseOrAMouseMoveAndThenGoesAway) {
    Open(300);
    EXPECT_FALSE(overlay_->Showing()) << "nothing has happened yet";
    Pause();
    ASSERT_TRUE(WaitFor([&] { return overlay_->Showing(); }, 1000)) << "a pause shows it";
    ASSERT_TRUE(WaitFor([&] { return !overlay_->Showing(); }, 5000));
    const std::int32_t at = player.ShownFrame.load();
    const QImage clean = window_->Display()->grab().toImage();
    ASSERT_TRUE(Showing(at));
    // Hidden, the window shows exactly the surface.
    EXPECT_EQ(clean, window_->Display()->Shown().convertToFormat(clean.format()));

    Key(Qt::Key_Right);
    EXPECT_TRUE(overlay_->Showing());
    ASSERT_TRUE(Showing(at + 1));
    const QImage withOverlay = window_->Display()->grab().toImage();
    const int bottom = withOverlay.height() - 1;
    EXPECT_NE(withOverlay.copy(0, bottom - 4, withOverlay.width(), 5),
              window_->Display()
                  ->Shown()
                  .convertToFormat(withOverlay.format())
                  .copy(0, bottom - 4, withOverlay.width(), 5));
    ASSERT_TRUE(WaitFor([&] { return !overlay_->Showing(); }, 5000));

    QTest::mouseMove(overlay_, QPoint(10, 10));
    EXPECT_TRUE(overlay_->Showing()) << "a mouse move shows it";

    // A click on the bar's right end goes to the last frame.
    const QRect bar = overlay_->BarRect();
    QTest::mouseClick(overlay_, Qt::LeftButton, {}, QPoint(bar.right(), bar.center().y()));
    ASSERT_TRUE(Showing(299));
    // A click above the bar goes nowhere.
    QTest::mouseClick(overlay_, Qt::LeftButton, {}, QPoint(0, 2));
    EXPECT_EQ(player.SeekTargetOrShownFrame(), 299);
    QTest::mouseClick(overlay_, Qt::LeftButton, {}, QPoint(bar.left(), bar.center().y()));
    ASSERT_TRUE(Showing(0));

    window_->OnCommand(CM_PLAY);
    ASSERT_TRUE(WaitFor([&] { return overlay_->Showing(); }, 1000)) << "a resume shows it";
}

} // namespace
} // namespace orvane::shelltest
