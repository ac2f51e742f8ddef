/*
 * Gives every shell test the same starting point: movies whose every pixel's colour index follows
 * from frame and position, written into a folder that lives only as long as the test, and the
 * colour a window shows for each index. SetUp gives each test its own cache folder and a silent
 * player. TearDown stops playback, releases the movie and takes back a quit request left behind.
 * WriteMovie and the tests' checks meet through PixelIndex and ShownColour, so a test can predict
 * any pixel of any frame.
 */
#include "ShellFixture.h"

#include "OutputFile.h"
#include "ShellState.h"
#include "TestPalettes.h"
#include "VideoEncoder.h"
#include "container/TPalete.h"
#include "engine/Player.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>

namespace orvane::shelltest {

using testing::Palette;
using testing::Picture;
using testing::RampPalette;

std::uint8_t PixelIndex(int frame, int x, int y) {
    // Frame 1, pixel (2, 3) gives 2 + 9 + 17 + 1 = 29. Sums above 255 wrap modulo 256 through the
    // cast, and frame 0's top-left pixel is 1, not 0.
    return static_cast<std::uint8_t>(x + 3 * y + 17 * frame + 1);
}

QColor ShownColour(std::uint8_t index) {
    // The palette keeps three entries per index, red, green and blue, so index i reads entries 3i
    // to 3i + 2.
    const Palette palette = RampPalette();
    return QColor(ShownComponent(palette[3 * index]), ShownComponent(palette[3 * index + 1]),
                  ShownComponent(palette[3 * index + 2]));
}

std::unique_ptr<QTimer> WhenModalShows(std::function<void(QWidget*)> answer) {
    auto timer = std::make_unique<QTimer>();
    QTimer* self = timer.get();
    // The timer polls every 20 ms because the modal window's own loop blocks the caller. It stops
    // itself before calling answer, so a box still open during the answer is not answered twice.
    QObject::connect(self, &QTimer::timeout, self, [self, answer = std::move(answer)] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            self->stop();
            answer(box);
        }
    });
    timer->start(20);
    return timer;
}

void ShellTest::SetUp() {
    ASSERT_TRUE(dir_.isValid());
    // Thumbnails the window makes go to a cache of the test's own.
    ASSERT_TRUE(cache_.isValid());
    qputenv("XDG_CACHE_HOME", cache_.path().toLocal8Bit());
    player.SetWaveDeviceFactory(nullptr); // silent: 100 ms a frame
    // The display modes and the pause start off, so a test's window opens in plain 1:1 playback.
    player.InterlacedMode = false;
    player.DoubleHeightMode = false;
    player.DisplayResize = false;
    player.Paused = false;
    commandLine.clear();
}

void ShellTest::TearDown() {
    player.StopPlayback();
    player.SetCurrentMovie(nullptr);
    qunsetenv("XDG_CACHE_HOME");
    // A window that ended the program asked the application's loop to quit;
    // with no loop running, Qt keeps that request and would end every dialog
    // of the next test at once. A short run of the loop takes it back.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
}

std::string ShellTest::WriteMovie(const std::string& name, const MovieShape& shape) {
    testing::MovieBuilder builder;
    builder.SetSize(static_cast<std::uint16_t>(shape.width),
                    static_cast<std::uint16_t>(shape.height));
    builder.SetPalette(RampPalette());
    builder.SetSound(shape.sound);
    for (int frame = 0; frame < shape.frames; ++frame) {
        Picture picture(shape.width, shape.height);
        for (int y = 0; y < shape.height; ++y)
            for (int x = 0; x < shape.width; ++x)
                picture.At(x, y) = PixelIndex(frame, x, y);
        const testing::Rect whole = testing::Rect::Whole(picture);
        builder.AddFrame({testing::VideoPart(
            whole, testing::EncodeVideo(testing::VideoMethod::Raw, picture, whole))});
    }
    return WriteBytes(name, builder.Build());
}

std::string ShellTest::WriteBytes(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    // On a failed write the test is marked failed, but the path is still returned.
    const std::string path = dir_.filePath(QString::fromStdString(name)).toStdString();
    const Result<> written = WriteWholeFile(path, bytes);
    EXPECT_TRUE(written) << written.Error().Message();
    return path;
}

bool ShellTest::WaitFor(const std::function<bool()>& done, int ms) {
    return QTest::qWaitFor(done, ms);
}

} // namespace orvane::shelltest
