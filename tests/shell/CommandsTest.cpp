// The commands as a user meets them: opening, Play and Stop with the title
// they leave, the display modes, Movie Information, the failures, Exit.
#include "Commands.h"
#include "DisplayWidget.h"
#include "MainWindow.h"
#include "ShellFixture.h"
#include "ShellState.h"
#include "engine/Player.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <memory>
#include <sys/stat.h>
#include <thread>

namespace orvane::shelltest {
namespace {

using CommandsTest = ShellTest;

// Converts the window title to std::string so it compares directly with literals.
std::string Title(const MainWindow& window) {
    return window.windowTitle().toStdString();
}

// Fires the menu's action for a command id, the same path a user's menu choice takes.
void Trigger(const MainWindow& window, int command) {
    window.Menu().Action(command)->trigger();
}

// Answers the open-file dialog once it shows: types `path` and presses Return,
// or presses Escape when `path` is empty. Checks the dialog's title and filter.
// Answers again while the dialog stays open (a slow run can lose a key press)
// and stops once it has closed; the caller keeps the timer until the test ends.
std::unique_ptr<QTimer> AnswerFileDialog(const QString& path) {
    // The timer is on the heap and owned by the caller so it keeps polling after this returns.
    // `answered` is shared because the lambda's captured copy must keep its state from one tick to
    // the next.
    auto timer = std::make_unique<QTimer>();
    auto answered = std::make_shared<bool>(false);
    QTimer* self = timer.get();
    // The timer is the connection's context, so the connection ends when the caller drops the
    // timer.
    QObject::connect(self, &QTimer::timeout, self, [self, path, answered] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        // No modal dialog yet means keep polling; no dialog after an answer means it has closed,
        // so polling stops.
        if (dialog == nullptr) {
            if (*answered)
                self->stop();
            return;
        }
        // The title, filter and mode are checked only on the first tick that sees the dialog.
        if (!*answered) {
            EXPECT_EQ(dialog->windowTitle(), "Select VMD file...");
            EXPECT_EQ(dialog->nameFilters(), QStringList{"Sierra VMD video (*.vmd)"});
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
        }
        *answered = true;
        if (path.isEmpty()) {
            QTest::keyClick(dialog, Qt::Key_Escape);
            return;
        }
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        // Inside a void lambda a failed ASSERT only returns from this tick; the failure is still
        // recorded.
        ASSERT_NE(edit, nullptr);
        // Set, not typed: typing opens the completer's popup, which can take the Return.
        edit->setText(path);
        QTest::keyClick(edit, Qt::Key_Return);
    });
    // Polls every 20 ms.
    timer->start(20);
    return timer;
}

TEST_F(CommandsTest, StartsBlackWithTheProgramTitleAtTheStartSize) {
    MainWindow window(player, boxes);
    window.show();
    EXPECT_EQ(Title(window), "Orvane v0.05x");
    EXPECT_EQ(window.size(), QSize(320, 200));
    // Different minimum and maximum sizes mean the window is not fixed-size.
    EXPECT_NE(window.minimumSize(), window.maximumSize()) << "the user can resize it";
    const QImage area = window.Display()->grab().toImage();
    ASSERT_FALSE(area.isNull());
    // Every pixel of the grabbed display area must be black, not just a sample.
    for (int y = 0; y < area.height(); ++y)
        for (int x = 0; x < area.width(); ++x)
            ASSERT_EQ(area.pixelColor(x, y), QColor(Qt::black));
    EXPECT_FALSE(player.PlayThreadRunning());
}

TEST_F(CommandsTest, TitleFollowsOpenStopPlayAndTheNaturalEnd) {
    commandLine = WriteMovie("flow.vmd", {.frames = 12});
    MainWindow window(player, boxes, commandLine); // as with the movie named on the command line
    window.show();
    // A movie named on the command line starts playing with no command given.
    ASSERT_TRUE(WaitFor([&] { return player.PlayThreadRunning(); }));
    EXPECT_EQ(Title(window), "flow.vmd [Playing]");

    Trigger(window, CM_STOP);
    EXPECT_EQ(Title(window), "flow.vmd [Stopped]");
    EXPECT_TRUE(player.Paused);
    // The pause takes hold after the frame being shown: wait until the count
    // has stood still for a while, then check that it stays there.
    int heldAt = -1;
    // Samples the frame count, waits 250 ms and samples again, and succeeds once two samples
    // agree; the 300 ms wait after it then shows the count stays put.
    ASSERT_TRUE(WaitFor([&] {
        const int seen = player.CurrentFrame;
        QTest::qWait(250);
        heldAt = player.CurrentFrame;
        return seen == heldAt;
    }));
    QTest::qWait(300);
    EXPECT_EQ(player.CurrentFrame, heldAt) << "no frame is decoded while stopped";
    Trigger(window, CM_STOP); // already stopped: nothing changes
    EXPECT_EQ(Title(window), "flow.vmd [Stopped]");
    EXPECT_TRUE(player.Paused);

    Trigger(window, CM_PLAY);
    EXPECT_EQ(Title(window), "flow.vmd [Playing]");
    EXPECT_FALSE(player.Paused);
    // The thread ends first and the title follows later from it, hence the second wait with a
    // longer limit.
    ASSERT_TRUE(WaitFor([&] { return !player.PlayThreadRunning(); }));
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "flow.vmd [Stopped]"; }, 2000))
        << Title(window);
    EXPECT_EQ(player.CurrentMovie(), nullptr);
    // After a natural end the movie is released and CurrentFrame equals the frame count, 12.
    EXPECT_EQ(player.CurrentFrame, 12);

    // Play after the end plays the movie again from the start.
    Trigger(window, CM_PLAY);
    ASSERT_TRUE(WaitFor([&] { return player.PlayThreadRunning(); }));
    EXPECT_EQ(Title(window), "flow.vmd [Playing]");
}

TEST_F(CommandsTest, PlayWhilePlayingStartsAgainWithANewMovie) {
    commandLine = WriteMovie("again.vmd", {.frames = 40});
    MainWindow window(player, boxes, commandLine);
    ASSERT_TRUE(WaitFor([&] { return player.CurrentFrame >= 4; }));
    // A weak_ptr watches the first movie without keeping it alive, so its expiry shows playback
    // let go of it.
    const std::weak_ptr<TVMD> first = player.CurrentMovie();
    ASSERT_FALSE(first.expired());

    Trigger(window, CM_PLAY);
    ASSERT_TRUE(
        WaitFor([&] { return player.CurrentMovie() && player.CurrentMovie() != first.lock(); }));
    EXPECT_TRUE(first.expired()) << "the first playback let go of its movie";
    // A count below 4 shows playback restarted from the start.
    EXPECT_LT(player.CurrentFrame, 4);
    EXPECT_EQ(Title(window), "again.vmd [Playing]");
}

TEST_F(CommandsTest, PlayAndStopWithNothingOpenDoNothing) {
    MainWindow window(player, boxes);
    // Repeats Stop at the end to check Stop after Play and Movie Information still does nothing.
    for (int command : {CM_STOP, CM_PLAY, CM_MOVIEINFO, CM_STOP}) {
        Trigger(window, command);
        QTest::qWait(50);
        EXPECT_EQ(Title(window), "Orvane v0.05x");
        EXPECT_FALSE(player.Paused);
        EXPECT_FALSE(player.PlayThreadRunning());
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(CommandsTest, DisplayModesSetResizeAndMarksOnlyWhenTheyChange) {
    MainWindow window(player, boxes);
    const struct {
        int command;
        bool resize;
        bool interlaced;
        bool doubleHeight;
        int marked;
        // radioMarks reads false only in the first row, where Normal is already in force; from the
        // first real change onward the group is exclusive.
        bool radioMarks;
    } steps[] = {
        {CM_NORMALSIZE, false, false, false, CM_NORMALSIZE, false}, // already in force
        {CM_INTERLACED, true, true, false, CM_INTERLACED, true},
        {CM_DOUBLEHEIGHT, false, false, true, CM_DOUBLEHEIGHT, true}, // same surface height
        {CM_DOUBLEHEIGHT, false, false, true, CM_DOUBLEHEIGHT, true}, // already in force
        {CM_INTERLACED, false, true, false, CM_INTERLACED, true},
        {CM_INTERLACED, false, true, false, CM_INTERLACED, true},
        {CM_NORMALSIZE, true, false, false, CM_NORMALSIZE, true},
        {CM_NORMALSIZE, false, false, false, CM_NORMALSIZE, true},
        {CM_DOUBLEHEIGHT, true, false, true, CM_DOUBLEHEIGHT, true},
        {CM_NORMALSIZE, true, false, false, CM_NORMALSIZE, true},
    };
    int step = 0;
    for (const auto& s : steps) {
        // Cleared before each step so the check sees only what this step's command set.
        player.DisplayResize = false;
        Trigger(window, s.command);
        EXPECT_EQ(player.DisplayResize, s.resize) << "step " << step;
        EXPECT_EQ(player.InterlacedMode, s.interlaced) << "step " << step;
        EXPECT_EQ(player.DoubleHeightMode, s.doubleHeight) << "step " << step;
        // Exactly one of the three items is checked after each step: the one in `marked`.
        for (int item : {CM_NORMALSIZE, CM_INTERLACED, CM_DOUBLEHEIGHT})
            EXPECT_EQ(window.Menu().Action(item)->isChecked(), item == s.marked)
                << "step " << step << " item " << item;
        EXPECT_EQ(window.Menu().Modes()->exclusionPolicy() ==
                      QActionGroup::ExclusionPolicy::Exclusive,
                  s.radioMarks)
            << "step " << step;
        ++step;
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(CommandsTest, MovieInformationTellsPictureAndSound) {
    using testing::SoundLayout;
    const struct {
        const char* name;
        MovieShape shape;
        std::string text;
    } cases[] = {
        {"silent.vmd",
         {.width = 32, .height = 20, .frames = 30},
         "Video Information\nResolution : 32x20\nFrames      : 30"},
        {"mono16.vmd",
         {.width = 320,
          .height = 2,
          .frames = 30,
          .sound = {.layout = SoundLayout::Mono16,
                    .sampleRate = 22222,
                    .sliceSize = 1470,
                    .sliceCount = 8}},
         "Video Information\nResolution : 320x2\nFrames      : 30\n\nSound Information\n"
         "22050Hz, 16 bit(s), 1 ch."},
        {"stereo8.vmd",
         {.width = 8,
          .height = 200,
          .frames = 30,
          .sound = {.layout = SoundLayout::Stereo8,
                    .sampleRate = 11025,
                    .sliceSize = 735,
                    .sliceCount = 4}},
         "Video Information\nResolution : 8x200\nFrames      : 30\n\nSound Information\n"
         "11025Hz, 8 bit(s), 2 ch."},
    };
    MainWindow window(player, boxes);
    for (const auto& c : cases) {
        boxes_.clear();
        // The previous movie is remembered so the wait below recognises a newly opened one.
        const std::shared_ptr<TVMD> before = player.CurrentMovie();
        window.Controller().SetMovieFileName(WriteMovie(c.name, c.shape));
        // Play opens the file name just set, rather than replaying the movie already loaded.
        Trigger(window, CM_PLAY); // opens the movie to open next afresh
        ASSERT_TRUE(WaitFor([&] {
            return player.CurrentMovie() && player.CurrentMovie() != before;
        })) << c.name;
        Trigger(window, CM_MOVIEINFO);
        ASSERT_EQ(boxes_.size(), 1u) << c.name;
        EXPECT_EQ(boxes_[0].text, c.text) << c.name;
        EXPECT_EQ(boxes_[0].caption, "Movie Information");
        EXPECT_EQ(boxes_[0].icon, MessageIcon::None);
    }
}

TEST_F(CommandsTest, AFileThatIsNoMovieSaysInvalidAndLeavesNothingPlaying) {
    const std::string playing = WriteMovie("good.vmd", {.frames = 40});
    const std::string notAMovie = WriteBytes("notes.vmd", {'h', 'e', 'l', 'l', 'o', '\n'});
    const std::string missing = dir_.filePath("missing.vmd").toStdString();
    // Not regular files: a FIFO must not block the open, a directory must not
    // pass for a huge file and end the program with a read error.
    const std::string fifo = dir_.filePath("pipe.vmd").toStdString();
    // The FIFO and folder named like movies check that files which are not regular still end in
    // the same invalid-file message.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string folder = dir_.filePath("folder.vmd").toStdString();
    ASSERT_TRUE(QDir().mkdir(QString::fromStdString(folder)));
    // Each bad file is tried both with nothing open and while another movie plays, each time in a
    // fresh window with no command-line movie.
    for (bool whilePlaying : {false, true}) {
        for (const std::string& bad : {notAMovie, missing, fifo, folder}) {
            commandLine.clear();
            MainWindow window(player, boxes, commandLine);
            std::weak_ptr<TVMD> before;
            if (whilePlaying) {
                window.Controller().SetMovieFileName(playing);
                Trigger(window, CM_PLAY);
                ASSERT_TRUE(WaitFor([&] { return player.PlayThreadRunning(); }));
                before = player.CurrentMovie();
            }
            boxes_.clear();
            window.Controller().SetMovieFileName(bad);
            Trigger(window, CM_PLAY);
            ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); })) << bad;
            ASSERT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(boxes_[0].text, "Invalid VMD file");
            EXPECT_EQ(boxes_[0].caption, "Error");
            EXPECT_EQ(boxes_[0].icon, MessageIcon::Error);
            EXPECT_FALSE(player.PlayThreadRunning());
            EXPECT_EQ(player.CurrentMovie(), nullptr);
            // The movie that was playing has been released, not just stopped.
            EXPECT_TRUE(before.expired());
            EXPECT_EQ(Title(window), "Orvane v0.05x");

            // With nothing open, Stop and Movie Information do nothing.
            Trigger(window, CM_STOP);
            Trigger(window, CM_MOVIEINFO);
            QTest::qWait(150);
            EXPECT_EQ(boxes_.size(), 1u);
            EXPECT_EQ(Title(window), "Orvane v0.05x");
            EXPECT_FALSE(player.Paused);
            // An invalid file leaves the exit code unset; compare the read error below, which sets
            // it to 1.
            EXPECT_EQ(window.ExitCode(), std::nullopt);
        }
    }
}

TEST_F(CommandsTest, AReadErrorWhileLoadingEndsTheProgramWithCode1) {
    // The first word says "movie", then the file ends inside the header.
    commandLine = WriteBytes("cut.vmd", {0x2E, 0x03, 0x00, 0x00});
    MainWindow window(player, boxes, commandLine);
    // The program does not quit on its own; the window records an exit code for the caller to act
    // on.
    ASSERT_TRUE(WaitFor([&] { return window.ExitCode().has_value(); }));
    EXPECT_EQ(window.ExitCode(), 1);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].caption, "Error");
    EXPECT_EQ(boxes_[0].icon, MessageIcon::Error);
    // The message must name both the file and the reason the header could not be read.
    EXPECT_NE(boxes_[0].text.find(window.Controller().MovieFileName()), std::string::npos)
        << boxes_[0].text;
    EXPECT_NE(boxes_[0].text.find("the file is too short to hold a movie header"),
              std::string::npos)
        << boxes_[0].text;
    EXPECT_FALSE(player.PlayThreadRunning());
}

TEST_F(CommandsTest, FileOpenWhilePlayingStopsTheFirstMovieAndPlaysTheChosenOne) {
    commandLine = WriteMovie("first.vmd", {.frames = 40});
    const std::string second = WriteMovie("second.vmd", {.width = 24, .height = 10, .frames = 40});
    MainWindow window(player, boxes, commandLine);
    window.show();
    ASSERT_TRUE(WaitFor([&] { return player.PlayThreadRunning(); }));
    const std::weak_ptr<TVMD> first = player.CurrentMovie();

    // Cancelled: the movie goes on playing.
    const auto cancel = AnswerFileDialog(QString());
    Trigger(window, CM_OPEN);
    QTest::qWait(100);
    // Cancelling keeps the same movie object playing.
    EXPECT_EQ(player.CurrentMovie(), first.lock());
    EXPECT_EQ(Title(window), "first.vmd [Playing]");

    const auto choose = AnswerFileDialog(QString::fromStdString(second));
    Trigger(window, CM_OPEN);
    ASSERT_TRUE(
        WaitFor([&] { return player.CurrentMovie() && player.CurrentMovie() != first.lock(); }));
    EXPECT_TRUE(first.expired());
    EXPECT_EQ(window.Controller().MovieFileName(), second);
    EXPECT_EQ(Title(window), "second.vmd [Playing]");
    // The 24-pixel width is only in the second movie's header, so it shows which file was actually
    // loaded.
    EXPECT_EQ(player.CurrentMovie()->Facts().MovieWidth, 24);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(CommandsTest, ExitAndClosingStopThePlaybackFirst) {
    commandLine = WriteMovie("long.vmd", {.frames = 200});
    for (bool byMenu : {true, false}) {
        MainWindow window(player, boxes, commandLine);
        window.show();
        ASSERT_TRUE(WaitFor([&] { return player.CurrentFrame >= 2; }));
        if (byMenu)
            Trigger(window, CM_EXIT);
        else
            window.close();
        // Checked right after the command, with no waiting, so playback must already be stopped
        // when Exit or close returns.
        EXPECT_FALSE(player.PlayThreadRunning());
        EXPECT_EQ(player.CurrentMovie(), nullptr);
        EXPECT_EQ(window.ExitCode(), 0);
    }
}

TEST_F(CommandsTest, ALateTitleFromThePlaybackThreadDoesNotOverwriteANewerOne) {
    MainWindow window(player, boxes);
    // The playback thread's natural end asks for "[Stopped]"; before the
    // window's thread gets to it, a new open has set the next title.
    std::thread([&] { window.SetTitle("old.vmd [Stopped]"); }).join();
    window.SetTitle("new.vmd [Playing]");
    QTest::qWait(50);
    EXPECT_EQ(Title(window), "new.vmd [Playing]");
    // A title asked for later from that thread still arrives.
    std::thread([&] { window.SetTitle("new.vmd [Stopped]"); }).join();
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "new.vmd [Stopped]"; }, 2000));
}

TEST_F(CommandsTest, AboutFromTheMenuIsOwnedByTheWindow) {
    MainWindow window(player, boxes);
    window.show();
    bool seen = false;
    // Closing the box from inside the callback lets the modal loop end and Trigger return.
    const auto answer = WhenModalShows([&](QWidget* box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "About...");
        EXPECT_EQ(box->parentWidget(), &window);
        box->close();
    });
    Trigger(window, CM_ABOUT);
    // `seen` is already true when Trigger returns, so the About box ran modally inside the
    // command.
    EXPECT_TRUE(seen);
}

} // namespace
} // namespace orvane::shelltest
