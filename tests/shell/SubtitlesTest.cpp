// Subtitles in the window: the file beside the movie loads with it, frame N
// shows the cue of frame N after a step and after a seek (with the text
// drawn over the picture, the picture itself untouched), V turns them off and
// on, and a file that cannot be read is named with its line while the movie
// plays on. A file past the limits is refused in the tools' words; the text
// is laid out away from the window, whose keys are answered meanwhile.
#include "Commands.h"
#include "DisplayWidget.h"
#include "MainWindow.h"
#include "PositionOverlay.h"
#include "ShellFixture.h"
#include "ShellState.h"
#include "SubtitleOverlay.h"
#include "engine/Player.h"

#include <QTest>

#include <fstream>

namespace orvane::shelltest {
namespace {

class SubtitlesTest : public ShellTest {
  protected:
    // 64 x 40, 10 frames a second (no sound): the cue covers frames 10 to 19.
    void Open(const std::string& subtitleName, const std::string& subtitleText,
              MovieShape shape = MovieShape{.width = 64, .height = 40, .frames = 40}) {
        shape_ = shape;
        commandLine = WriteMovie("intro.vmd", shape_);
        std::ofstream(dir_.filePath(QString::fromStdString(subtitleName)).toStdString())
            << subtitleText;
        window_ = std::make_unique<MainWindow>(player, boxes, commandLine);
        window_->show();
        ASSERT_TRUE(WaitFor([&] { return player.ShownFrame.load() >= 0; }));
        window_->OnCommand(CM_STOP);
        // The position bar would cover the picture for two seconds after each step.
        window_->Display()->findChild<PositionOverlay*>()->hide();
    }
    // The window shows frame `frame`, and its text when it has one: the
    // picture's pixels outside the text are the frame's own.
    bool Shows(int frame, bool withText) {
        return WaitFor([&] {
            const SubtitleOverlay* overlay = window_->Subtitles();
            if (player.ShownFrame.load() != frame || overlay->PaintedFrame() != frame ||
                overlay->PaintedText().isEmpty() != !withText)
                return false;
            const QImage grabbed = window_->Display()->grab().toImage();
            const int zoom = window_->Zoom();
            const QRect text = overlay->PaintedText().translated(overlay->pos());
            int changed = 0;
            for (int y = 0; y < shape_.height * zoom; ++y)
                for (int x = 0; x < shape_.width * zoom; ++x) {
                    const bool differs = grabbed.pixelColor(x, y) !=
                                         ShownColour(PixelIndex(frame, x / zoom, y / zoom));
                    if (differs && !text.contains(x, y))
                        return false;
                    changed += differs;
                }
            return withText == (changed > 10);
        });
    }
    void Key(int key) { QTest::keyClick(window_.get(), static_cast<Qt::Key>(key)); }
    MovieShape shape_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(SubtitlesTest, FrameNShowsItsCueAfterAStepAndASeekAtAnyZoom) {
    Open("INTRO.SRT", "1\n00:00:01,000 --> 00:00:02,000\nHELLO\n");
    ASSERT_TRUE(window_->Subtitles()->HasTrack()) << "the file beside the movie, in any case";
    Key(Qt::Key_Home);
    ASSERT_TRUE(Shows(0, false));
    for (int i = 0; i < 9; ++i)
        Key(Qt::Key_Right);
    ASSERT_TRUE(Shows(9, false));
    Key(Qt::Key_Right);
    ASSERT_TRUE(Shows(10, true));
    player.RequestSeek(19);
    ASSERT_TRUE(Shows(19, true));
    Key(Qt::Key_Right);
    ASSERT_TRUE(Shows(20, false));
    player.RequestSeek(15);
    ASSERT_TRUE(Shows(15, true));
    const int smallHeight = window_->Subtitles()->PaintedText().height();

    // At 3x the text is laid out again for the larger picture, not enlarged.
    Key(Qt::Key_3);
    ASSERT_TRUE(Shows(15, true));
    EXPECT_NEAR(window_->Subtitles()->PaintedText().height(), 3 * smallHeight, smallHeight);

    Key(Qt::Key_V);
    EXPECT_FALSE(window_->KeyAction(KeyCommand::Subtitles)->isChecked());
    ASSERT_TRUE(Shows(15, false));
    Key(Qt::Key_V);
    EXPECT_TRUE(window_->KeyAction(KeyCommand::Subtitles)->isChecked());
    ASSERT_TRUE(Shows(15, true));
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(SubtitlesTest, AnUnreadableFileIsNamedWithItsLineAndTheMoviePlaysOn) {
    Open("intro.srt",
         "1\n00:00:01,000 --> 00:00:02,000\nHELLO\n\n2\n00:00:03 --> 00:00:04,000\nx\n");
    ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); }));
    EXPECT_NE(boxes_[0].text.find("intro.srt: line 6: "), std::string::npos) << boxes_[0].text;
    EXPECT_FALSE(window_->Subtitles()->HasTrack());
    window_->OnCommand(CM_PLAY);
    ASSERT_TRUE(WaitFor([&] { return player.ShownFrame.load() >= 12; })) << "the movie plays on";
    EXPECT_TRUE(window_->Subtitles()->PaintedText().isEmpty());

    // A good file chosen afterwards is used from then on.
    const QString good = dir_.filePath("good.srt");
    std::ofstream(good.toStdString()) << "1\n00:00:00,000 --> 00:01:00,000\nALL ALONG\n";
    ASSERT_TRUE(window_->LoadSubtitles(good.toStdString()));
    window_->OnCommand(CM_STOP);
    ASSERT_TRUE(WaitFor([&] { return !window_->Subtitles()->PaintedText().isEmpty(); }));
}

TEST_F(SubtitlesTest, AFilePastTheLimitsIsRefusedInTheToolsWordsAndTheMoviePlaysOn) {
    Open("intro.ass", "[Script Info]\nScriptType: v4.00+\n\n[Events]\nFormat: Layer, Start, End, "
                      "Style, Name, MarginL, MarginR, MarginV, Effect, Text\nDialogue: "
                      "0,0:00:01.00,0:00:02.00,Default,,0,0,0,,{\\fs10000}HELLO\n");
    ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); }));
    EXPECT_NE(boxes_[0].text.find("intro.ass: cue 1 (0:01.0): font size 10000 is above the limit "
                                  "of 576 for a 64x40 picture"),
              std::string::npos)
        << boxes_[0].text;
    EXPECT_FALSE(window_->Subtitles()->HasTrack());
    window_->OnCommand(CM_PLAY);
    ASSERT_TRUE(WaitFor([&] { return player.ShownFrame.load() >= 12; })) << "the movie plays on";
}

TEST_F(SubtitlesTest, KeysAreAnsweredWhileACostlyCueIsLaidOut) {
    // Within the limits, but slow to lay out at a large zoom: many blur
    // passes over large outlined glyphs.
    std::string text = "1\n00:00:00,000 --> 00:01:00,000\n{\\be32\\bord6\\blur8}";
    for (int i = 0; i < 5; ++i)
        text += "MWMW ";
    Open("intro.srt", text + "\n", MovieShape{.width = 640, .height = 400, .frames = 40});
    ASSERT_TRUE(window_->Subtitles()->HasTrack());
    // Each zoom lays the text out anew; V is answered while that runs (seen
    // at least once: a layout may also end before the key is pressed).
    bool answeredWhileLaying = false;
    for (int attempt = 0; attempt < 40 && !answeredWhileLaying; ++attempt) {
        Key(attempt % 2 == 0 ? Qt::Key_2 : Qt::Key_1);
        if (!WaitFor([&] { return window_->Subtitles()->Laying(); }, 2000))
            continue;
        const bool on = window_->KeyAction(KeyCommand::Subtitles)->isChecked();
        Key(Qt::Key_V);
        answeredWhileLaying = window_->KeyAction(KeyCommand::Subtitles)->isChecked() != on &&
                              window_->Subtitles()->Laying();
        if (!window_->Subtitles()->On())
            Key(Qt::Key_V);
    }
    EXPECT_TRUE(answeredWhileLaying);
    // The text laid out at last is shown.
    ASSERT_TRUE(WaitFor([&] { return !window_->Subtitles()->PaintedText().isEmpty(); }));
    EXPECT_TRUE(boxes_.empty()) << boxes_[0].text;
}

} // namespace
} // namespace orvane::shelltest
