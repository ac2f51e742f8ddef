// What the window shows: the picture 1:1 at the client area's top-left in each
// display mode, the client area sized to it, and pictures handed over from
// another thread.
#include "Commands.h"
#include "DisplayWidget.h"
#include "MainWindow.h"
#include "PositionOverlay.h"
#include "ShellFixture.h"
#include "ShellState.h"
#include "engine/Player.h"

#include <QAction>
#include <QCryptographicHash>
#include <QTest>

#include <array>
#include <string>
#include <thread>
#include <vector>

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

// The client area's pixels in every display mode at 1:1, with 4:3 pixels, at
// zoom 3 with and without them, and filling a window of no whole multiple,
// as SHA-256 digests of the grabbed picture. They were taken when the engine
// handed the window a surface with the rows already doubled or interlaced;
// the window doing that step itself must show every pixel as it did.
TEST_F(DisplayTest, EveryModeAndViewShowsTheSamePixelsAsBefore) {
    const MovieShape shape{.width = 40, .height = 24, .frames = 2};
    commandLine = WriteMovie("looks.vmd", shape);
    const struct {
        int command;
        const char* name;
    } modes[] = {
        {CM_NORMALSIZE, "normal"}, {CM_DOUBLEHEIGHT, "double"}, {CM_INTERLACED, "interlaced"}};
    const struct {
        const char* name;
        std::vector<Qt::Key> keys;
    } views[] = {{"1:1", {Qt::Key_1}},
                 {"4:3", {Qt::Key_A}},
                 {"zoom 3 4:3", {Qt::Key_3}},
                 {"zoom 3", {Qt::Key_A}},
                 {"fill", {Qt::Key_1, Qt::Key_0}}};
    const char* const wanted[][std::size(views)] = {
        {"a3aa5ca930403bf732ad76f5c589d4583a407501c6329f41d6d29ec20fe1ab9c",
         "c688e5c2a37270da6ec54fc03e7edfe89e862d0caead130cc7fe0ac0b7a46500",
         "aeac75a350ab87e96d1937e03df18f80ad82b9ab42ab618640a142fa527eaae2",
         "27064b215175d0babde2771cb8205a582415cc31889591fc5cf76d2653a558be",
         "af37ab8c01524cd3397154e3766873f37b0c30b38156fae7246ac01eb0c655f4"},
        {"fb82dabb774a7d0c365e1f7a3f8201c471e54e6de310a9fe55b0479186cde73a",
         "b9df5d269168f3f7fa63aef3de5a02986bec0c46cd8e3fd275c116de4e5e049e",
         "b0df79e2308dd208be482ddb92510e39890ee9cae66f129516afbfeda7c80fb0",
         "d53be613f77bc98ebe7d67b8d15061f7d19bf93a1828fd0c1137f373400caac8",
         "b35eaa537e3d044251b6107f3fdd4ec27984fa4fa1564f7df801dd97a635caf3"},
        {"8141fa65cbe8062982f5a9981f914cf19965725c9e3c5658e132e1fd9f6c822f",
         "b017bd1ffdcdd89aa05ecdb70568d094c0b5b6c1182f246d832cec690839f785",
         "04d849a193d25dc2f8c900acca5ac5a4f25af1c40886cfae160454a77c2f95ea",
         "3657967bab828a5cd7720804e9973e5dcad9b76e2f20e95beb949b4e57e2241e",
         "fb25dad6a0ffd170daaf261e96e87f27dd66e8ed0d2774f6b831d7f3aaaf8f78"},
    };
    MainWindow window(player, boxes, commandLine);
    window.show();
    window.Overlay()->hide(); // the picture alone, without the notes drawn over it
    int row = 0;
    for (const auto& mode : modes) {
        window.Menu().Action(mode.command)->trigger();
        window.Menu().Action(CM_PLAY)->trigger();
        ASSERT_TRUE(WaitFor([&] { return player.PlayThreadRunning(); }));
        ASSERT_TRUE(WaitFor([&] { return !player.PlayThreadRunning(); }));
        int column = 0;
        for (const auto& view : views) {
            for (Qt::Key key : view.keys)
                QTest::keyClick(&window, key);
            if (view.keys.back() == Qt::Key_0) {
                // 3.3 times the width: blocks of 3 and 4 pixels, blended where they meet.
                window.resize(133, 200);
                ASSERT_TRUE(WaitFor([&] { return window.Display()->width() == 133; }, 2000));
            }
            const bool fill = view.keys.back() == Qt::Key_0;
            ASSERT_TRUE(WaitFor(
                [&] {
                    const QRect picture = window.Display()->PictureRect();
                    return !picture.isEmpty() && window.Display()->rect().contains(picture) &&
                           (fill || picture.size() == window.Display()->size());
                },
                2000))
                << mode.name << ", " << view.name;
            const QImage shown = window.Display()
                                     ->grab(window.Display()->PictureRect())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            for (int y = 0; y < shown.height(); ++y)
                hash.addData(QByteArrayView(reinterpret_cast<const char*>(shown.constScanLine(y)),
                                            shown.width() * 4));
            const std::string digest = hash.result().toHex().toStdString();
            EXPECT_EQ(digest, wanted[row][column])
                << mode.name << ", " << view.name << ": " << shown.width() << "x" << shown.height();
            ++column;
        }
        QTest::keyClick(&window, Qt::Key_1);
        ++row;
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

// A picture handed over from another thread is the display's own copy, shown
// with its colours and its rows laid out for the mode it came with; the frame
// it keeps is the picture as handed over.
TEST_F(DisplayTest, PictureFromAnotherThreadIsCopiedAndLaidOutForItsMode) {
    const struct {
        DisplayMode mode;
        int rowStep;
        bool interlaced;
    } modes[] = {{DisplayMode::Normal, 1, false},
                 {DisplayMode::DoubleHeight, 2, false},
                 {DisplayMode::Interlaced, 2, true}};
    for (const auto& mode : modes) {
        SCOPED_TRACE(static_cast<int>(mode.mode));
        DisplayWidget display;
        display.resize(8, 8);
        display.show();
        // 6 x 3 pixels.
        std::array<std::uint8_t, 6 * 3> pixels{};
        for (std::size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<std::uint8_t>(1 + i);
        std::array<std::uint8_t, 1024> colours{};
        for (int i = 0; i < 256; ++i) {
            colours[static_cast<std::size_t>(4 * i)] = static_cast<std::uint8_t>(i); // blue
            colours[static_cast<std::size_t>(4 * i + 1)] =
                static_cast<std::uint8_t>(2 * i); // green
            colours[static_cast<std::size_t>(4 * i + 2)] =
                static_cast<std::uint8_t>(255 - i); // red
        }
        const auto colourOf = [](int i) { return QColor(255 - i, (2 * i) & 0xFF, i); };
        std::thread([&] {
            display.TakePicture({.pixels = pixels.data(),
                                 .width = 6,
                                 .height = 3,
                                 .colourTable = colours.data(),
                                 .mode = mode.mode});
        }).join();
        // The buffers the thread handed over may change at once: the copy is the display's.
        pixels.fill(7);
        colours.fill(0);
        ASSERT_TRUE(WaitFor([&] { return !display.Shown().isNull(); }, 2000));

        const QImage shown = display.grab().toImage();
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                QColor wanted(Qt::black); // outside the picture
                if (x < 6 && y < 3 * mode.rowStep) {
                    const bool blankRow = mode.interlaced && y % 2 == 1;
                    wanted = colourOf(blankRow ? 0 : 1 + x + 6 * (y / mode.rowStep));
                }
                EXPECT_EQ(shown.pixelColor(x, y), wanted) << x << "," << y;
            }
        }
        // A repaint shows the same picture again.
        display.repaint();
        EXPECT_EQ(display.grab().toImage(), shown);

        const QImage frame = display.MovieFrame();
        ASSERT_EQ(frame.size(), QSize(6, 3));
        EXPECT_EQ(frame.format(), QImage::Format_Indexed8);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 6; ++x) {
                EXPECT_EQ(frame.pixelIndex(x, y), 1 + x + 6 * y) << x << "," << y;
                EXPECT_EQ(frame.pixelColor(x, y), colourOf(1 + x + 6 * y)) << x << "," << y;
            }
    }
}

} // namespace
} // namespace orvane::shelltest
