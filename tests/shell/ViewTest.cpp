// How the picture is shown beyond 1:1: the zooms and 4:3 pixels on top of the
// display modes, full screen and the way back, and the scaling itself.
#include "Commands.h"
#include "DisplayRows.h"
#include "DisplayWidget.h"
#include "Keys.h"
#include "MainWindow.h"
#include "PictureScale.h"
#include "PositionOverlay.h"
#include "ShellFixture.h"
#include "ShellState.h"
#include "engine/Player.h"

#include <QAction>
#include <QMenuBar>
#include <QTest>

namespace orvane::shelltest {
namespace {

using ViewTest = ShellTest;

// Shows the window, asks for focus and waits until it is the active window, failing the test if it
// never becomes active.
void ShowActive(MainWindow& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// The client area shows frame `frame` of `shape` with every pixel a zoom x
// zoom block (rows doubled by `rowStep`, odd rows black when interlaced),
// starting at `origin`.
void ExpectBlocks(const QImage& shown, const MovieShape& shape, int frame, int rowStep,
                  bool interlaced, int zoom, QPoint origin) {
    // Rows of the shown picture: with 24 surface rows, doubled rows and zoom 3 this is 24 * 2 * 3
    // = 144, the doubled height in the zoom table.
    const int height = shape.height * rowStep * zoom;
    const int width = shape.width * zoom;
    for (int y = 0; y < height; ++y) {
        // surfaceRow counts rows after the display mode has laid them out. At zoom 2, y = 5 is
        // laid-out row 2, which in a doubled mode is picture row 1.
        const int surfaceRow = y / zoom;
        // Interlaced modes leave every odd laid-out row at colour index 0, so at zoom 2 screen
        // rows 2 and 3 are blank.
        const bool blank = interlaced && surfaceRow % 2 == 1;
        for (int x = 0; x < width; ++x) {
            const std::uint8_t index =
                blank ? 0 : PixelIndex(frame, x / zoom, surfaceRow / rowStep);
            ASSERT_EQ(shown.pixelColor(origin + QPoint(x, y)), ShownColour(index))
                << "zoom " << zoom << " at " << x << "," << y;
        }
    }
}

// Each display mode is tried at each zoom, with and without tall pixels. The test checks the
// client area's size and that the picture fills it exactly, and compares every pixel where the
// blocks are whole.
TEST_F(ViewTest, EachZoomScalesEveryDisplayModeInWholePixelBlocks) {
    const MovieShape shape{.width = 40, .height = 24, .frames = 2};
    commandLine = WriteMovie("zoom.vmd", shape);
    const struct {
        int command;
        int rowStep;
        bool interlaced;
    } modes[] = {{CM_NORMALSIZE, 1, false}, {CM_DOUBLEHEIGHT, 2, false}, {CM_INTERLACED, 2, true}};
    // A toggles tall pixels and keeps the zoom, so the table runs 4x, tall 4x, tall 1x, tall 3x,
    // then plain 3x. Tall heights are 6/5 of the rows, rounded: 96 * 6/5 = 115.2 gives 115, and
    // 144 * 6/5 = 172.8 gives 173.
    const struct {
        Qt::Key key;
        int zoom;
        bool tall;
        QSize normal; // client area in Normal size; doubled modes have twice the rows
        QSize doubled;
    } zooms[] = {
        {Qt::Key_1, 1, false, {40, 24}, {40, 48}},
        {Qt::Key_2, 2, false, {80, 48}, {80, 96}},
        {Qt::Key_3, 3, false, {120, 72}, {120, 144}},
        {Qt::Key_4, 4, false, {160, 96}, {160, 192}},
        // 4:3 pixels: 6/5 of the rows, rounded.
        {Qt::Key_A, 4, true, {160, 115}, {160, 230}},
        {Qt::Key_1, 1, true, {40, 29}, {40, 58}},
        {Qt::Key_3, 3, true, {120, 86}, {120, 173}},
        {Qt::Key_A, 3, false, {120, 72}, {120, 144}},
    };
    MainWindow window(player, boxes, commandLine);
    ShowActive(window);
    window.Overlay()->hide(); // the picture alone, without the notes drawn over it
    for (const auto& mode : modes) {
        // The mode is chosen first. The movie is then played and waited on until its play thread
        // has started and ended, so the last of the two frames is on screen when the zooms are
        // checked.
        window.Menu().Action(mode.command)->trigger();
        window.Menu().Action(CM_PLAY)->trigger();
        ASSERT_TRUE(WaitFor([&] { return player.PlayThreadRunning(); }));
        ASSERT_TRUE(WaitFor([&] { return !player.PlayThreadRunning(); }));
        for (const auto& z : zooms) {
            QTest::keyClick(&window, z.key);
            EXPECT_EQ(window.Zoom(), z.zoom);
            EXPECT_EQ(window.TallPixels(), z.tall);
            const QSize want = mode.rowStep == 1 ? z.normal : z.doubled;
            ASSERT_TRUE(WaitFor([&] { return window.Display()->size() == want; }, 2000))
                << "mode " << mode.command << " zoom " << z.zoom << " tall " << z.tall << ": "
                << window.Display()->width() << "x" << window.Display()->height();
            EXPECT_EQ(window.Display()->PictureRect(), QRect(QPoint(0, 0), want)) << "fits exactly";
            // The window's height is the display's plus the menu bar's, with nothing else between
            // them.
            EXPECT_EQ(window.height(), want.height() + window.menuBar()->height());
            // Tall pixels blend neighbouring rows, so here they are checked by size only; the
            // scaling tests below check them row by row.
            if (!z.tall)
                ExpectBlocks(window.Display()->grab().toImage(), shape, shape.frames - 1,
                             mode.rowStep, mode.interlaced, z.zoom, {0, 0});
        }
        // Back to 1x before the next mode; tall pixels are already off after the table's last A.
        QTest::keyClick(&window, Qt::Key_1);
    }
}

// Full screen is entered with F and with F11, and left with Escape and with the same key, four
// rounds in all. Each round checks the fitted picture, the strip, the pointer and the window's
// return to its former geometry.
TEST_F(ViewTest, FullScreenFitsCentresHidesThePointerAndGoesBackAsItWas) {
    const MovieShape shape{.width = 40, .height = 24, .frames = 1};
    commandLine = WriteMovie("full.vmd", shape);
    MainWindow window(player, boxes, commandLine);
    ShowActive(window);
    ASSERT_TRUE(WaitFor([&] { return window.windowTitle() == "full.vmd [Stopped]"; }));
    QTest::keyClick(&window, Qt::Key_2);
    ASSERT_TRUE(WaitFor([&] { return window.Display()->size() == QSize(80, 48); }));
    // The windowed geometry at 2x, which every way out of full screen must restore.
    const QRect before = window.geometry();

    for (const Qt::Key enter : {Qt::Key_F, Qt::Key_F11}) {
        for (const Qt::Key leave : {Qt::Key_Escape, enter}) {
            QTest::keyClick(&window, enter);
            ASSERT_TRUE(window.FullScreenView());
            EXPECT_TRUE(window.menuBar()->isHidden());
            const QSize screen = window.screen()->geometry().size();
            ASSERT_TRUE(WaitFor([&] { return window.Display()->size() == screen; }));
            // The largest whole zoom that fits, centred on black.
            const int zoom = FitZoom({40, 24}, screen, false);
            const QSize picture(40 * zoom, 24 * zoom);
            const QPoint origin((screen.width() - picture.width()) / 2,
                                (screen.height() - picture.height()) / 2);
            EXPECT_EQ(window.Display()->PictureRect(), QRect(origin, picture));
            // The position strip spans the picture's width, under it where
            // the screen has room, over its bottom where it has none.
            auto* overlay = window.Display()->findChild<PositionOverlay*>();
            ASSERT_NE(overlay, nullptr);
            const QRect strip = overlay->StripRect();
            EXPECT_EQ(strip.left(), origin.x());
            EXPECT_EQ(strip.width(), picture.width());
            // In that example no rows are left under the picture, fewer than the strip needs, so
            // the strip's bottom row is the picture's last.
            if (screen.height() - origin.y() - picture.height() >= PositionOverlay::kStripHeight)
                EXPECT_EQ(strip.top(), origin.y() + picture.height());
            else
                EXPECT_EQ(strip.bottom(), origin.y() + picture.height() - 1);
            // The picture alone, without the notes drawn over it.
            overlay->hide();
            const QImage shown = window.Display()->grab().toImage();
            overlay->show();
            ExpectBlocks(shown, shape, 0, 1, false, zoom, origin);
            EXPECT_EQ(shown.pixelColor(0, 0), QColor(Qt::black));
            EXPECT_EQ(shown.pixelColor(screen.width() - 1, screen.height() - 1), QColor(Qt::black));
            // The pointer goes after a while without moving, and comes back with a move.
            ASSERT_TRUE(WaitFor([&] { return window.Display()->PointerHidden(); }, 10000));
            QTest::mouseMove(window.Display(), QPoint(10, 10));
            QMouseEvent move(QEvent::MouseMove, QPointF(12, 12), QPointF(12, 12),
                             window.Display()->mapToGlobal(QPointF(12, 12)), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            // Besides the move through QTest, a move event to another point is sent straight to
            // the display; either way the pointer must come back.
            QApplication::sendEvent(window.Display(), &move);
            EXPECT_FALSE(window.Display()->PointerHidden());

            QTest::keyClick(&window, leave);
            ASSERT_FALSE(window.FullScreenView()) << "leaving with " << leave;
            EXPECT_FALSE(window.menuBar()->isHidden());
            // Polled until the window is back at exactly the geometry it had before full screen.
            ASSERT_TRUE(WaitFor([&] { return window.geometry() == before; }))
                << window.geometry().x() << "," << window.geometry().y() << " " << window.width()
                << "x" << window.height();
            EXPECT_EQ(window.Display()->size(), QSize(80, 48));
            EXPECT_EQ(window.Display()->PictureRect(), QRect(0, 0, 80, 48));
            EXPECT_FALSE(window.Display()->PointerHidden());
        }
    }

    // A double click on the picture goes full screen and back too; Escape
    // does nothing in the window.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.FullScreenView());
    // A double click toggles full screen in both directions, and leaving this way restores the
    // geometry as the keys do.
    QTest::mouseDClick(window.Display(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_TRUE(window.FullScreenView());
    QTest::mouseDClick(window.Display(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(window.FullScreenView());
    ASSERT_TRUE(WaitFor([&] { return window.geometry() == before; }));
}

// In full screen the zoom keys set the full screen's own zoom, with 0 meaning fit. The window's
// zoom of 1 is left alone for the way back.
TEST_F(ViewTest, ZoomKeysInFullScreenLeaveTheWindowsZoomAlone) {
    commandLine = WriteMovie("fullzoom.vmd", {.width = 40, .height = 24, .frames = 1});
    MainWindow window(player, boxes, commandLine);
    ShowActive(window);
    ASSERT_TRUE(WaitFor([&] { return window.windowTitle() == "fullzoom.vmd [Stopped]"; }));
    QTest::keyClick(&window, Qt::Key_0); // fitting is for the full screen only
    EXPECT_EQ(window.Zoom(), 1);
    QTest::keyClick(&window, Qt::Key_F);
    EXPECT_EQ(window.FullScreenZoom(), DisplayWidget::kFitZoom);
    QTest::keyClick(&window, Qt::Key_3);
    EXPECT_EQ(window.FullScreenZoom(), 3);
    // 3x gives 40 * 3 by 24 * 3 = 120x72, even on a screen where a larger zoom would fit.
    ASSERT_TRUE(WaitFor([&] { return window.Display()->PictureRect().size() == QSize(120, 72); }));
    QTest::keyClick(&window, Qt::Key_0);
    EXPECT_EQ(window.FullScreenZoom(), DisplayWidget::kFitZoom);
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.Zoom(), 1);
    ASSERT_TRUE(WaitFor([&] { return window.Display()->size() == QSize(40, 24); }));
}

// The display modes as the view's first step: every row of the picture once,
// twice, or once and a row of colour index 0 (not black) after it. A target
// reused from another mode gets every row written again.
TEST(DisplayRowsTest, EachModeLaysTheRowsOutFromThePictureAlone) {
    // Picture indices run 1 to 3, so colour index 0 appears in the target only on interlaced blank
    // rows. Entry 0 is blue, which tells those rows apart from black.
    QImage picture(5, 3, QImage::Format_Indexed8);
    picture.setColorTable({qRgb(0, 0, 252), qRgb(200, 100, 50), qRgb(10, 250, 130), qRgb(1, 2, 3)});
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            picture.scanLine(y)[x] = static_cast<uchar>(1 + (x + y) % 3);
    const struct {
        DisplayMode mode;
        int rowStep;
        bool interlaced;
    } modes[] = {{DisplayMode::DoubleHeight, 2, false},
                 {DisplayMode::Interlaced, 2, true},
                 {DisplayMode::Normal, 1, false},
                 {DisplayMode::DoubleHeight, 2, false}};
    // One target is reused across the modes in turn. Interlaced after DoubleHeight must overwrite
    // the doubled odd rows with blanks, Normal then shrinks the target, and DoubleHeight grows it
    // again, so a mode that skipped rows would leave stale pixels.
    QImage target;
    for (const auto& m : modes) {
        SCOPED_TRACE(static_cast<int>(m.mode));
        LayOutRows(picture, m.mode, target);
        ASSERT_EQ(target.size(), QSize(5, 3 * m.rowStep));
        EXPECT_EQ(target.size(), LaidOutSize(picture.size(), m.mode));
        EXPECT_EQ(target.height(), RowsShown(3, m.mode));
        EXPECT_EQ(target.format(), QImage::Format_Indexed8);
        EXPECT_EQ(target.colorTable(), picture.colorTable());
        for (int y = 0; y < target.height(); ++y)
            for (int x = 0; x < 5; ++x) {
                // Laid-out row y shows picture row y / rowStep (doubled row 5 shows row 2), unless
                // it is an odd row in the interlaced mode.
                const int want =
                    m.interlaced && y % 2 == 1 ? 0 : picture.pixelIndex(x, y / m.rowStep);
                ASSERT_EQ(target.pixelIndex(x, y), want) << x << "," << y;
            }
    }
    EXPECT_EQ(picture.pixelIndex(0, 0), 1) << "the picture itself is left alone";
}

// ScaledSize multiplies both sides by the zoom, and for tall pixels the rows by a further 6/5,
// rounded to nearest. So 101 * 2 * 1.2 = 242.4 gives 242, and 103 * 1.2 = 123.6 gives 124; a zero
// side gives an empty size.
TEST(PictureScaleTest, SizesAndTheLargestZoomThatFits) {
    const struct {
        QSize surface;
        int zoom;
        bool tall;
        QSize scaled;
    } sizes[] = {
        {{320, 200}, 1, false, {320, 200}},
        {{320, 200}, 1, true, {320, 240}},
        {{320, 200}, 5, true, {1600, 1200}},
        {{640, 320}, 3, true, {1920, 1152}},
        {{160, 101}, 2, true, {320, 242}}, // 242.4
        {{160, 103}, 1, true, {160, 124}}, // 123.6
        {{0, 200}, 2, false, {}},
    };
    for (const auto& s : sizes)
        EXPECT_EQ(ScaledSize(s.surface, s.zoom, s.tall), s.scaled)
            << s.surface.width() << "x" << s.surface.height() << " at " << s.zoom;
    const struct {
        QSize surface;
        QSize area;
        bool tall;
        int zoom;
    } fits[] = {
        {{640, 320}, {3840, 2160}, false, 6}, {{640, 320}, {3840, 2160}, true, 5},
        {{320, 200}, {1920, 1080}, false, 5}, {{320, 200}, {1920, 1080}, true, 4},
        {{320, 200}, {100, 100}, false, 1}, // nothing fits: 1
    };
    // FitZoom takes the largest zoom that fits both sides, never less than 1. 640x320 in 3840x2160
    // allows 6 across and 6.75 down, so 6. With tall pixels each zoom takes 384 rows, and 2160 /
    // 384 = 5.6, so 5.
    for (const auto& f : fits)
        EXPECT_EQ(FitZoom(f.surface, f.area, f.tall), f.zoom)
            << f.surface.width() << "x" << f.surface.height() << " in " << f.area.width() << "x"
            << f.area.height();
}

// Each index has its own red value, so all 256 colours differ. Neighbouring pixels take indices 13
// apart across and 29 apart down.
QImage TestSurface(int width, int height) {
    QImage surface(width, height, QImage::Format_Indexed8);
    QList<QRgb> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[i] = qRgb(i, 255 - i, (i * 7) & 0xFF);
    surface.setColorTable(colours);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.scanLine(y)[x] = static_cast<uchar>((x * 13 + y * 29) & 0xFF);
    return surface;
}

TEST(PictureScaleTest, TallPixelsAreExactBlocksAtZoom5AndEvenRowsOtherwise) {
    const QImage surface = TestSurface(7, 11);
    QImage scaled;
    // At zoom 5, tall pixels are 5 * 6/5 = 6 rows high, a whole number, so the 11 rows scale to
    // exactly 66 and each pixel becomes a 5x6 block.
    ScalePicture(surface, 5, true, scaled);
    ASSERT_EQ(scaled.size(), QSize(35, 66));
    for (int y = 0; y < scaled.height(); ++y)
        for (int x = 0; x < scaled.width(); ++x)
            ASSERT_EQ(scaled.pixel(x, y), surface.pixel(x / 5, y / 6)) << x << "," << y;

    for (int zoom : {1, 2, 3, 4}) {
        ScalePicture(surface, zoom, true, scaled);
        ASSERT_EQ(scaled.size(), ScaledSize(surface.size(), zoom, true));
        // Every row is its surface row, or lies between the two it falls across.
        for (int y = 0; y < scaled.height(); ++y) {
            // upper is the surface row the scaled row falls in. At zoom 2 the 11 rows become 26,
            // and row 13 gives 13 * 11 / 26 = 5, so its colour must lie between rows 5 and 6, give
            // or take 1 for rounding.
            const int upper = y * surface.height() / scaled.height();
            // The last surface row has no row below, so it is compared with itself.
            const int lower = std::min(upper + 1, surface.height() - 1);
            for (int x = 0; x < scaled.width(); ++x) {
                const QColor got = scaled.pixelColor(x, y);
                const QColor a = surface.pixelColor(x / zoom, upper);
                const QColor b = surface.pixelColor(x / zoom, lower);
                for (auto [g, lo, hi] : {std::tuple{got.red(), a.red(), b.red()},
                                         std::tuple{got.green(), a.green(), b.green()},
                                         std::tuple{got.blue(), a.blue(), b.blue()}})
                    ASSERT_TRUE(g >= std::min(lo, hi) - 1 && g <= std::max(lo, hi) + 1)
                        << "zoom " << zoom << " at " << x << "," << y;
            }
        }
    }
}

TEST(PictureScaleTest, EveryRowGetsTheSameHeightWithTallPixels) {
    // One white row on black at a time: the white that reaches the picture,
    // added up over its rows, is the height one surface row is given. Every
    // row must get the same, or some rows would look thicker than others.
    constexpr int kRows = 11;
    QImage surface(1, kRows, QImage::Format_Indexed8);
    surface.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    QImage scaled;
    for (int zoom : {1, 2, 3, 4, 5}) {
        for (int white = 0; white < kRows; ++white) {
            for (int y = 0; y < kRows; ++y)
                surface.scanLine(y)[0] = y == white ? 1 : 0;
            ScalePicture(surface, zoom, true, scaled);
            double height = 0;
            for (int y = 0; y < scaled.height(); ++y)
                height += scaled.pixelColor(0, y).red() / 255.0;
            // Each surface row must add up to the scaled height / 11 rows of white. At zoom 1 the
            // 13 scaled rows give 13 / 11, about 1.18, for each row.
            EXPECT_NEAR(height, static_cast<double>(scaled.height()) / kRows, 0.02)
                << "zoom " << zoom << " row " << white;
        }
    }
}

TEST(PictureScaleTest, WholeZoomsRepeatEveryPixel) {
    const QImage surface = TestSurface(5, 3);
    QImage scaled;
    // Without tall pixels every zoom, 6 included, must give exact zoom x zoom blocks.
    for (int zoom : {1, 2, 3, 4, 6}) {
        ScalePicture(surface, zoom, false, scaled);
        ASSERT_EQ(scaled.size(), QSize(5 * zoom, 3 * zoom));
        for (int y = 0; y < scaled.height(); ++y)
            for (int x = 0; x < scaled.width(); ++x)
                ASSERT_EQ(scaled.pixel(x, y), surface.pixel(x / zoom, y / zoom))
                    << "zoom " << zoom << " at " << x << "," << y;
    }
}

TEST(PictureScaleTest, DrawingIntoALargerImageKeepsToThePictureTheClipAndTheEdges) {
    // As into a window's back buffer: the picture at an offset, partly off
    // the image's edge, only the clip written, everything else left alone.
    const QImage surface = TestSurface(6, 4);
    const QRgb untouched = qRgb(1, 2, 3);
    // At zoom 3 the 6x4 surface becomes 18x12, or 18x14 with tall pixels (12 * 1.2 = 14.4). At
    // (30, 20) it runs past the 40x30 target's right and bottom edges; at (-4, -2) it runs past
    // the top and left.
    const struct {
        QPoint at;
        QRect clip;
        bool tall;
    } cases[] = {
        {{5, 7}, {0, 0, 40, 30}, false},   {{-4, -2}, {0, 0, 40, 30}, false},
        {{30, 20}, {0, 0, 40, 30}, false}, {{5, 7}, {8, 9, 6, 5}, false},
        {{-4, 3}, {0, 0, 40, 30}, true},   {{2, 1}, {3, 4, 9, 7}, true},
    };
    for (const auto& c : cases) {
        QImage target(40, 30, QImage::Format_ARGB32_Premultiplied);
        target.fill(untouched);
        const int zoom = 3;
        DrawScaled(surface, zoom, c.tall, target, c.at, c.clip);
        QImage whole;
        ScalePicture(surface, zoom, c.tall, whole);
        const QRect picture(c.at, whole.size());
        for (int y = 0; y < target.height(); ++y) {
            for (int x = 0; x < target.width(); ++x) {
                const QPoint p(x, y);
                // A target pixel is written only where it lies in both the placed picture and the
                // clip. There it holds the whole scaled picture's pixel at the same offset.
                const QRgb wanted =
                    picture.contains(p) && c.clip.contains(p) ? whole.pixel(p - c.at) : untouched;
                ASSERT_EQ(target.pixel(p), wanted)
                    << "at " << c.at.x() << "," << c.at.y() << " pixel " << x << "," << y;
            }
        }
    }
}

} // namespace
} // namespace orvane::shelltest
