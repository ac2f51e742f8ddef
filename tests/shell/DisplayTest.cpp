// What the window shows: the surface 1:1 at the client area's top-left in each
// display mode, the client area sized to it, and surfaces handed over from
// another thread.
#include "Commands.h"
#include "DisplayWidget.h"
#include "MainWindow.h"
#include "ShellFixture.h"
#include "ShellState.h"
#include "engine/Player.h"

#include <QAction>
#include <QTest>

#include <array>
#include <thread>

namespace orvane::shelltest {
namespace {

using DisplayTest = ShellTest;

TEST_F(DisplayTest, ClientAreaShowsTheLastFrameInEachMode) {
    const struct {
        int command;
        int rowStep;
        bool interlaced;
    } modes[] = {{CM_NORMALSIZE, 1, false}, {CM_DOUBLEHEIGHT, 2, false}, {CM_INTERLACED, 2, true}};
    const MovieShape shape{.width = 40, .height = 24, .frames = 3};
    commandLine = WriteMovie("modes.vmd", shape);
    MainWindow window(player, boxes, commandLine);
    window.show();
    for (const auto& mode : modes) {
        window.Menu().Action(mode.command)->trigger();
        window.Menu().Action(CM_PLAY)->trigger(); // opens the movie afresh
        ASSERT_TRUE(WaitFor([&] { return player.PlayThreadRunning(); }));
        ASSERT_TRUE(WaitFor([&] { return !player.PlayThreadRunning(); }));
        ASSERT_TRUE(WaitFor([&] { return window.windowTitle() == "modes.vmd [Stopped]"; }, 2000));

        const QSize surface(shape.width, shape.height * mode.rowStep);
        EXPECT_EQ(window.Display()->size(), surface) << mode.command;
        EXPECT_EQ(window.Display()->PictureRect(), QRect(QPoint(0, 0), surface));
        const QImage shown = window.Display()->grab().toImage();
        ASSERT_EQ(shown.size(), surface);
        const int last = shape.frames - 1;
        for (int y = 0; y < surface.height(); ++y) {
            const bool blankRow = mode.interlaced && y % 2 == 1;
            for (int x = 0; x < surface.width(); ++x) {
                const std::uint8_t index = blankRow ? 0 : PixelIndex(last, x, y / mode.rowStep);
                ASSERT_EQ(shown.pixelColor(x, y), ShownColour(index))
                    << "mode " << mode.command << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(DisplayTest, ANarrowMovieGetsAClientAreaOfExactlyItsWidth) {
    commandLine = WriteMovie("narrow.vmd", {.width = 8, .height = 30, .frames = 1});
    MainWindow window(player, boxes, commandLine);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return window.windowTitle() == "narrow.vmd [Stopped]"; }));
    ASSERT_TRUE(WaitFor([&] { return window.Display()->size() == QSize(8, 30); }, 2000))
        << window.Display()->width() << "x" << window.Display()->height();
    EXPECT_EQ(window.width(), 8);
}

TEST_F(DisplayTest, SurfaceFromAnotherThreadIsCopiedWithItsStrideAndColours) {
    DisplayWidget display;
    display.resize(8, 4);
    display.show();
    // 6 x 3 pixels in rows of 8 bytes; the last two bytes of each row are not part of the picture.
    std::array<std::uint8_t, 8 * 3> rows{};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 8; ++x)
            rows[static_cast<std::size_t>(8 * y + x)] =
                static_cast<std::uint8_t>(x < 6 ? 1 + x + 6 * y : 255);
    std::array<std::uint8_t, 1024> colours{};
    for (int i = 0; i < 256; ++i) {
        colours[static_cast<std::size_t>(4 * i)] = static_cast<std::uint8_t>(i);           // blue
        colours[static_cast<std::size_t>(4 * i + 1)] = static_cast<std::uint8_t>(2 * i);   // green
        colours[static_cast<std::size_t>(4 * i + 2)] = static_cast<std::uint8_t>(255 - i); // red
    }
    std::thread([&] { display.TakeSurface(rows.data(), 6, 3, 8, colours.data()); }).join();
    // The buffers the thread handed over may change at once: the copy is the display's.
    rows.fill(7);
    colours.fill(0);
    ASSERT_TRUE(WaitFor([&] { return !display.Shown().isNull(); }, 2000));

    const QImage shown = display.grab().toImage();
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            QColor wanted(Qt::black); // outside the surface
            if (x < 6 && y < 3) {
                const int i = 1 + x + 6 * y;
                wanted = QColor(255 - i, (2 * i) & 0xFF, i);
            }
            EXPECT_EQ(shown.pixelColor(x, y), wanted) << x << "," << y;
        }
    }
    // A repaint shows the same surface again.
    display.repaint();
    EXPECT_EQ(display.grab().toImage(), shown);
}

} // namespace
} // namespace orvane::shelltest
