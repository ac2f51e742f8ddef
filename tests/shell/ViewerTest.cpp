// The viewer's additions: the Fill view's scaling, saving and copying the
// frame, going to a frame or a time, the A-B loop, the study keys and the
// display modes after the end or while paused, the position strip's size and
// place, and the short notes.
#include "Commands.h"
#include "DataRate.h"
#include "DisplayWidget.h"
#include "FillScale.h"
#include "FrameImage.h"
#include "MainWindow.h"
#include "PositionOverlay.h"
#include "ShellFixture.h"
#include "ShellState.h"
#include "engine/Player.h"

#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace orvane::shelltest {
namespace {

using ViewerTest = ShellTest;

// Builds an 8-bit indexed picture with a three-colour table, where each pixel's index is (x + 2y)
// mod 3. Every pixel therefore differs from its right and lower neighbours: (0,0) is 0, (1,0) is 1
// and (0,1) is 2. A scaler that mixes up source pixels shows up at once.
QImage Checker(int width, int height) {
    QImage surface(width, height, QImage::Format_Indexed8);
    surface.setColorTable({qRgb(0, 0, 0), qRgb(200, 100, 50), qRgb(10, 250, 130)});
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.scanLine(y)[x] = static_cast<uchar>((x + 2 * y) % 3);
    return surface;
}

// At whole zooms FillPicture must copy each source pixel into an exact block. At other sizes it
// may blend only next to block boundaries. FillSize must give the expected fill for each surface
// and area.
TEST(FillScaleTest, WholeMultiplesAreExactBlocksAndOtherSizesBlendOnlyAtEdges) {
    const QImage surface = Checker(8, 5);
    // For zoom z, output pixel (x, y) must equal source pixel (x/z, y/z). The OR forces full
    // alpha, so a scaled result without alpha compares equal to the opaque colour-table entries.
    for (int zoom : {1, 2, 3}) {
        QImage scaled;
        FillPicture(surface, QSize(8 * zoom, 5 * zoom), scaled);
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x)
                ASSERT_EQ(scaled.pixel(x, y) | 0xFF000000u, surface.pixel(x / zoom, y / zoom))
                    << "zoom " << zoom << " at " << x << "," << y;
    }
    // 2.5 times: every output pixel is its source pixel's colour, except at
    // most one column (and row) where two blocks meet.
    QImage scaled;
    // Widening 8 columns to 20 is 2.5 times across and 1 times down. The source blocks alternate
    // three and two columns wide: columns 0-2 come from 0, 3-4 from 1, 5-7 from 2.
    FillPicture(surface, QSize(20, 5), scaled);
    for (int x = 0; x < 20; ++x) {
        // Integer division maps an output column to its source column. For example, x = 4 gives
        // 32/20 = 1 and x = 5 gives 40/20 = 2.
        const int source = x * 8 / 20;
        const bool pure = scaled.pixel(x, 2) == (surface.pixel(source, 2) | 0xFF000000u);
        // edge marks the last column of a block and edgeBefore the first. At x = 4 the next column
        // maps to 2, not 1. At x = 5 the previous column maps to 1, not 2. Either column may hold
        // a blend.
        const bool edge = source + 1 < 8 && (x + 1) * 8 / 20 != source;
        const bool edgeBefore = x > 0 && (x - 1) * 8 / 20 != source;
        EXPECT_TRUE(pure || edge || edgeBefore) << "column " << x;
    }
    // 320x200 in a 1000-wide area keeps its 16:10 shape: 1000 * 200 / 320 = 625. With tall set,
    // the height comes out at 750, a 4:3 shape. In the 500x100 area the height limits the fill, so
    // 160x100 stays as it is. A zero-width surface gives an empty size.
    const struct {
        QSize surface, area;
        bool tall;
        QSize fill;
    } sizes[] = {
        {{320, 200}, {1000, 1000}, false, {1000, 625}},
        {{320, 200}, {1000, 1000}, true, {1000, 750}},
        {{160, 100}, {500, 100}, false, {160, 100}},
        {{0, 100}, {500, 100}, false, {}},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(FillSize(s.surface, s.area, s.tall), s.fill) << s.area.width();
}

// ParsePosition is tried at 15 frames a second with 300 frames. Plain integers are frames, and
// spaces around them are ignored. Minutes:seconds and bare seconds are times, truncated to a
// frame: 2.5 s is 37.5, which gives 37. Anything past the end, such as 99999 or 1:00.5 (907
// frames), becomes the last frame, 299. Empty, negative, seconds of 60 or more, letters and a
// second colon give no frame.
TEST(FrameImageTest, PositionsAndNames) {
    const struct {
        const char* typed;
        std::optional<std::int32_t> frame;
    } cases[] = {
        {"0", 0},     {"123", 123},    {" 42 ", 42}, {"99999", 299}, {"0:02.0", 30},
        {"0:01", 15}, {"1:00.5", 299}, {"2.5", 37},  {"0:00.1", 1},  {"0:59.9", 299},
        {"", {}},     {"-3", {}},      {"1:75", {}}, {"abc", {}},    {"1:2:3", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParsePosition(QString::fromLatin1(c.typed), 15.0, 300), c.frame) << c.typed;

    // The extension is cut at the last dot of the file name only, so the folder "b.c" stays whole.
    // The frame number is padded to five digits, and the true flag adds "_shown".
    EXPECT_EQ(FrameFileName("/movies/INTRO.VMD", 123, false), "/movies/INTRO_frame_00123.png");
    EXPECT_EQ(FrameFileName("/a/b.c/x.vmd", 7, false), "/a/b.c/x_frame_00007.png");
    EXPECT_EQ(FrameFileName("/movies/INTRO.VMD", 4, true), "/movies/INTRO_frame_00004_shown.png");
}

// A saved frame reads back as the picture; a save that cannot be made is a
// failure naming the file, and leaves whatever was there.
TEST(FrameImageTest, SavePngWritesThePictureOrSaysWhyNot) {
    // The temporary directory and everything written into it go away when dir is destroyed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QImage picture = Checker(5, 3);
    const QString path = dir.filePath(QStringLiteral("frame.png"));
    const auto saved = SavePng(picture, path);
    ASSERT_TRUE(saved) << saved.Error().Message();
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32),
              picture.convertToFormat(QImage::Format_RGB32));

    // A directory named like a PNG cannot be written as a file. The missing subfolder makes the
    // other bad path fail too.
    const QString folder = dir.filePath(QStringLiteral("folder.png"));
    ASSERT_TRUE(QDir().mkdir(folder));
    for (const QString& bad : {dir.filePath(QStringLiteral("missing/frame.png")), folder}) {
        const auto failed = SavePng(picture, bad);
        ASSERT_FALSE(failed) << bad.toStdString();
        // rfind from position 0 returns 0 only when the message begins with the path followed by
        // ": ".
        EXPECT_EQ(failed.Error().Message().rfind(bad.toStdString() + ": ", 0), 0u)
            << failed.Error().Message();
    }
    // The failed save must not have replaced or removed the directory.
    EXPECT_TRUE(QFileInfo(folder).isDir());
}

// Answers the next save dialog with `path`, and records the name it offered.
std::unique_ptr<QTimer> SaveAs(const QString& path, QString* offered) {
    // The lambda is handed the modal widget once it appears. The file dialog blocks the caller, so
    // this answer must be set up before the key that opens the dialog.
    return WhenModalShows([path, offered](QWidget* box) {
        auto* dialog = qobject_cast<QFileDialog*>(box);
        ASSERT_NE(dialog, nullptr);
        *offered = dialog->selectedFiles().value(0);
        // This relies on Qt's own widget-based file dialog, whose name field has this object name.
        // Typing the path and pressing Return accepts the dialog.
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
}

// Each test writes a movie, opens a real MainWindow on it, and checks the pixels and geometry the
// window ends up with.
class ViewerWindow : public ViewerTest {
  protected:
    // The movie is written under a fixed name, so window titles and offered file names start with
    // "view". The wait ensures a first frame exists before any test sends keys.
    void Open(const MovieShape& shape) {
        shape_ = shape;
        commandLine = WriteMovie("view.vmd", shape_);
        window_ = std::make_unique<MainWindow>(player, boxes, commandLine);
        window_->show();
        ASSERT_TRUE(WaitFor([&] { return player.ShownFrame.load() >= 0; }));
    }
    // Keys go to the main window, so they pass through its shortcuts just as typing would.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(window_.get(), static_cast<Qt::Key>(key), modifiers);
    }
    // The frame on screen, its rows doubled by rowStep (odd ones colour 0 when interlaced).
    bool Showing(int frame, int rowStep = 1, bool interlaced = false) {
        // The wait succeeds once the picture has the expected size and every pixel matches. Row y
        // comes from source row y / rowStep, so with rowStep 2, row 5 shows source row 2. Odd rows
        // must be colour 0 when interlaced.
        return WaitFor([&] {
            // While playback runs, a different frame number means the expected frame has not come
            // yet. Once the play thread has stopped, the pixel check alone decides.
            if (player.ShownFrame.load() != frame && player.PlayThreadRunning())
                return false;
            const QImage shown = window_->Display()->Shown();
            if (shown.size() != QSize(shape_.width, shape_.height * rowStep))
                return false;
            for (int y = 0; y < shown.height(); ++y)
                for (int x = 0; x < shape_.width; ++x)
                    if (shown.pixelColor(x, y) !=
                        ShownColour(interlaced && y % 2 == 1 ? 0
                                                             : PixelIndex(frame, x, y / rowStep)))
                        return false;
            return true;
        });
    }
    MovieShape shape_;
    std::unique_ptr<MainWindow> window_;
};

TEST_F(ViewerWindow, SavesTheFrameExactlyAndAsShownAndCopiesItAsShown) {
    Open({.width = 20, .height = 10, .frames = 30});
    // Stopping first keeps playback from moving the frame away from 7 during the checks.
    window_->OnCommand(CM_STOP);
    window_->GoToFrame(7);
    ASSERT_TRUE(Showing(7));
    QString offered;
    const QString exact = dir_.filePath("exact.png");
    // The answer is armed before Ctrl+S, because the dialog opens modally inside the key handling.
    auto answer = SaveAs(exact, &offered);
    Key(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(exact); }));
    EXPECT_EQ(offered, dir_.filePath("view_frame_00007.png"));
    const QImage saved(exact);
    // An exact save keeps the palette, so it reads back as indexed rather than true colour.
    EXPECT_EQ(saved.format(), QImage::Format_Indexed8) << "an 8-bit palette PNG";
    ASSERT_EQ(saved.size(), QSize(20, 10));
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 20; ++x)
            ASSERT_EQ(saved.pixelColor(x, y), ShownColour(PixelIndex(7, x, y))) << x << "," << y;

    // As shown: zoom 3 with 4:3 pixels is 60 x 36; the copy is the same picture.
    Key(Qt::Key_3);
    // A toggles the 4:3 pixel shape, which the expected size below relies on.
    Key(Qt::Key_A);
    const QString shownPath = dir_.filePath("shown.png");
    answer = SaveAs(shownPath, &offered);
    Key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(shownPath); }));
    EXPECT_EQ(offered, dir_.filePath("view_frame_00007_shown.png")) << "a name of its own";
    const QImage asShown = QImage(shownPath).convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(asShown.size(), QSize(60, 36));
    // At zoom 3, output column 5 comes from source column 5 / 3 = 1.
    EXPECT_EQ(asShown.pixelColor(5, 0), ShownColour(PixelIndex(7, 1, 0)));
    Key(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), asShown);
    // Only the two saves made files; copying to the clipboard wrote none.
    EXPECT_EQ(QDir(dir_.path()).entryList({"*.png"}).size(), 2) << "only what was asked for";
}

// Paused, a new display mode shows the frame again in that mode, but the
// picture reaches the window later, through its event queue. A Ctrl+S in
// between saves the exact frame all the same: the picture the window holds,
// never its rows taken apart by the flags of the mode just chosen.
TEST_F(ViewerWindow, CtrlSRightAfterAModeChangeSavesTheExactFrame) {
    Open({.width = 20, .height = 10, .frames = 30});
    window_->OnCommand(CM_STOP);
    window_->GoToFrame(7);
    ASSERT_TRUE(Showing(7));
    // rowsBefore is the height of the picture the window still holds. It is 10 before double
    // height, and 20 after double height's frame has arrived at the end of the previous pass.
    const struct {
        int command;
        const char* name;
        int rowsBefore;
        int rowStepAfter;
        bool interlacedAfter;
    } changes[] = {{CM_DOUBLEHEIGHT, "to double height", 10, 2, false},
                   {CM_INTERLACED, "to interlaced", 20, 2, true},
                   {CM_NORMALSIZE, "to normal size", 20, 1, false}};
    // A counter gives each pass its own file, so an earlier file cannot satisfy the existence
    // wait.
    int saves = 0;
    for (const auto& change : changes) {
        SCOPED_TRACE(change.name);
        window_->OnCommand(change.command);
        // Nothing has run the event queue since: the frame in the new mode
        // cannot have arrived.
        ASSERT_EQ(window_->Display()->Shown().height(), change.rowsBefore);
        const QString path = dir_.filePath(QStringLiteral("exact%1.png").arg(++saves));
        QString offered;
        auto answer = SaveAs(path, &offered);
        Key(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(WaitFor([&] { return QFileInfo::exists(path); }));
        const QImage saved(path);
        EXPECT_EQ(saved.format(), QImage::Format_Indexed8);
        ASSERT_EQ(saved.size(), QSize(20, 10));
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ(saved.pixelColor(x, y), ShownColour(PixelIndex(7, x, y)))
                    << x << "," << y;
        // Running the event queue now lets the frame in the new mode arrive. It also sets the held
        // height for the next row of the table.
        ASSERT_TRUE(Showing(7, change.rowStepAfter, change.interlacedAfter));
    }
}

TEST_F(ViewerWindow, AfterTheEndStudyKeysAndModesReopenTheMoviePausedWhereAsked) {
    // A five-frame movie plays to its end on its own before the study keys are tried.
    Open({.width = 16, .height = 8, .frames = 5});
    ASSERT_TRUE(WaitFor([&] { return !player.PlayThreadRunning(); }));
    ASSERT_TRUE(WaitFor([&] { return window_->windowTitle() == "view.vmd [Stopped]"; }));
    const struct {
        int key;
        int frame;
    } steps[] = {{Qt::Key_Home, 0}, {Qt::Key_Right, 1}, {Qt::Key_End, 4}, {Qt::Key_Left, 3}};
    for (const auto& step : steps) {
        Key(step.key);
        ASSERT_TRUE(WaitFor([&] { return player.ShownFrame.load() == step.frame; })) << step.key;
        ASSERT_TRUE(Showing(step.frame));
        // Each study key leaves the player paused and the title still reads Stopped; it does not
        // start playback.
        EXPECT_TRUE(player.Paused.load());
        EXPECT_EQ(window_->windowTitle(), "view.vmd [Stopped]");
    }
    // While paused, a display mode shows at once, window and all.
    window_->OnCommand(CM_DOUBLEHEIGHT);
    // Frame 3 is shown at double height, and the display widget grows to 16x16 to hold it.
    ASSERT_TRUE(Showing(3, 2));
    ASSERT_TRUE(WaitFor([&] { return window_->Display()->size() == QSize(16, 16); }));
    // After the end too.
    window_->OnCommand(CM_PLAY);
    ASSERT_TRUE(WaitFor([&] { return !player.PlayThreadRunning(); }));
    window_->OnCommand(CM_NORMALSIZE);
    ASSERT_TRUE(Showing(4, 1));
    ASSERT_TRUE(WaitFor([&] { return window_->Display()->size() == QSize(16, 8); }));
}

TEST_F(ViewerWindow, TheABLoopPlaysFromAToBAgainAndAThirdPressClearsIt) {
    Open({.width = 16, .height = 8, .frames = 60});
    window_->OnCommand(CM_STOP);
    window_->GoToFrame(10);
    ASSERT_TRUE(WaitFor([&] { return player.ShownFrame.load() == 10; }));
    // The first L press marks A at frame 10 and the second marks B at frame 14.
    Key(Qt::Key_L);
    window_->GoToFrame(14);
    ASSERT_TRUE(WaitFor([&] { return player.ShownFrame.load() == 14; }));
    Key(Qt::Key_L);
    EXPECT_EQ(window_->Controller().Loop().from, 10);
    EXPECT_EQ(window_->Controller().Loop().to, 14);
    window_->OnCommand(CM_PLAY);
    int wraps = 0;
    // last starts at B, so any drop in the frame number counts as a jump back to A.
    int last = 14;
    ASSERT_TRUE(WaitFor(
        [&] {
            const int now = player.ShownFrame.load();
            // Every frame seen while the loop is set must lie within A..B.
            EXPECT_TRUE(now >= 10 && now <= 14) << now;
            if (now < last)
                ++wraps;
            last = now;
            return wraps >= 2;
        },
        5000));
    // A third press clears the loop, which reads as from = -1.
    Key(Qt::Key_L);
    EXPECT_EQ(window_->Controller().Loop().from, -1);
    // With no loop, playback must pass frame 14 or reach the end and stop.
    ASSERT_TRUE(
        WaitFor([&] { return player.ShownFrame.load() > 14 || !player.PlayThreadRunning(); }));
}

TEST_F(ViewerWindow, TheStripKeepsOneSizeFitsItsTextAndLiesUnderThePictureGivenRoom) {
    Open({.width = 160, .height = 100, .frames = 30});
    window_->OnCommand(CM_STOP);
    PositionOverlay* overlay = window_->Overlay();
    const PlayPosition position{12345, 27000, 15.0};
    // Digit key codes are consecutive, so zoom - Qt::Key_0 is 1 or 4, and the picture is 160 or
    // 640 wide.
    for (int zoom : {Qt::Key_1, Qt::Key_4}) {
        Key(zoom);
        ASSERT_TRUE(WaitFor(
            [&] { return window_->Display()->PictureRect().width() == 160 * (zoom - Qt::Key_0); }));
        const QRect strip = overlay->StripRect();
        EXPECT_EQ(strip.height(), PositionOverlay::kStripHeight);
        // FittingText picks a form of the position text that fits the strip. It is measured in the
        // overlay's font at kFontPixels.
        const QString text = overlay->FittingText(position, strip.width());
        QFont font = overlay->font();
        font.setPixelSize(PositionOverlay::kFontPixels);
        EXPECT_LE(QFontMetrics(font).horizontalAdvance(text), strip.width()) << text.toStdString();
        EXPECT_TRUE(text.contains("12345")) << text.toStdString();
        // The window is sized to the picture, so the strip covers the picture's bottom rows
        // instead of sitting below them.
        EXPECT_EQ(strip.bottom(), window_->Display()->PictureRect().bottom()) << "no room under it";
    }
    // A larger window: the picture's largest whole zoom, centred, with the strip under it.
    window_->resize(window_->width() + 100, window_->height() + 100);
    // The display was 640 wide at zoom 4, so 100 more pixels gives 740.
    ASSERT_TRUE(WaitFor([&] { return window_->Display()->width() == 740; }));
    const QRect picture = window_->Display()->PictureRect();
    EXPECT_EQ(picture.size(), QSize(640, 400));
    // The picture stays at zoom 4, 640x400, centred: (740 - 640) / 2 = 50.
    EXPECT_EQ(picture.left(), 50);
    EXPECT_EQ(overlay->StripRect().top(), picture.bottom() + 1);

    // The notes: the volume, then gone after a second.
    Key(Qt::Key_Down);
    // Each key replaces the note immediately; no key waits for the previous note to clear.
    EXPECT_EQ(overlay->Note(), "Volume 90 %");
    Key(Qt::Key_M);
    EXPECT_EQ(overlay->Note(), "Muted");
    Key(Qt::Key_2);
    EXPECT_EQ(overlay->Note(), "Zoom 2x");
    // The longer wait leaves room for the note's timeout.
    ASSERT_TRUE(WaitFor([&] { return overlay->Note().isEmpty(); }, 3000));
}

TEST_F(ViewerWindow, TheDataRateGraphOpensBesideThePlayerAndAClickGoesThere) {
    Open({.width = 16, .height = 8, .frames = 40});
    window_->OnCommand(CM_STOP);
    Key(Qt::Key_I, Qt::ControlModifier);
    DataRateWindow* graph = window_->DataRate();
    ASSERT_NE(graph, nullptr);
    EXPECT_TRUE(graph->isVisible());
    // Beside the player when the screen has room there, and on the screen always.
    const QRect free = window_->screen()->availableGeometry();
    EXPECT_TRUE(free.contains(QRect(graph->pos(), graph->size())));
    // The beside-the-player check applies only when the screen has room right of the window for
    // the graph plus 8 pixels.
    if (free.right() - window_->frameGeometry().right() > graph->width() + 8) {
        EXPECT_GT(graph->x(), window_->frameGeometry().right());
    }
    const QRect area = graph->Graph()->rect();
    // A click 6 pixels from the graph's right edge lands on the last frame, 39 of 40. The player
    // then shows that frame and stays paused.
    QTest::mouseClick(graph->Graph(), Qt::LeftButton, {},
                      QPoint(area.right() - 6, area.center().y()));
    ASSERT_TRUE(WaitFor([&] { return player.ShownFrame.load() == 39; }));
    EXPECT_TRUE(player.Paused.load());
}

// Esc, Ctrl+W and Ctrl+I close the graph's window, wherever its focus is;
// Ctrl+I in the player opens it and a second press closes it.
TEST_F(ViewerWindow, TheDataRateGraphClosesWithEscCtrlWAndCtrlIAgain) {
    Open({.width = 16, .height = 8, .frames = 40});
    window_->OnCommand(CM_STOP);
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool inThePlayer;
    } cases[] = {
        {Qt::Key_I, Qt::ControlModifier, true},
        {Qt::Key_Escape, {}, false},
        {Qt::Key_W, Qt::ControlModifier, false},
        {Qt::Key_I, Qt::ControlModifier, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QKeySequence(QKeyCombination(c.modifiers, c.key)).toString().toStdString() +
                     (c.inThePlayer ? " in the player" : " in the graph"));
        Key(Qt::Key_I, Qt::ControlModifier);
        DataRateWindow* graph = window_->DataRate();
        ASSERT_NE(graph, nullptr);
        ASSERT_TRUE(graph->isVisible());
        // The rate chooser stands for whatever child has the focus.
        QWidget* target =
            c.inThePlayer ? static_cast<QWidget*>(window_.get()) : graph->findChild<QComboBox*>();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, c.key, c.modifiers);
        EXPECT_FALSE(graph->isVisible());
    }
    // Plain W reaches the graph without Ctrl, so it must not count as the close shortcut.
    Key(Qt::Key_I, Qt::ControlModifier);
    QTest::keyClick(window_->DataRate()->findChild<QComboBox*>(), Qt::Key_W);
    EXPECT_TRUE(window_->DataRate()->isVisible()) << "W without Ctrl leaves it open";
}

} // namespace
} // namespace orvane::shelltest
