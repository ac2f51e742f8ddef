// The window's keys and the other ways in: Space through a movie's life, the
// folder's movies with Page Down / Page Up, the volume, dropped files, the
// context menu, and the reason an invalid file gives.
#include "Keys.h"
#include "Commands.h"
#include "DiscImages.h"
#include "DisplayWidget.h"
#include "MainWindow.h"
#include "MovieFolder.h"
#include "ShellFixture.h"
#include "ShellState.h"
#include "engine/Player.h"
#include "platform/OutputLevel.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTest>
#include <QUrl>

#include <algorithm>

namespace orvane::shelltest {
namespace {

using KeysTest = ShellTest;

// Converts the window title to std::string so gtest can compare it with string literals.
std::string Title(const MainWindow& window) {
    return window.windowTitle().toStdString();
}

// Fails the test if the window never becomes active, since the tests send keys to it right after.
// A failed ASSERT returns from this helper only.
void ShowActive(MainWindow& window) {
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Space moves through a movie's life: playing to Stopped (paused), then back to Playing on the
// same TVMD object. After the natural end, with CurrentFrame at 40 for 40 frames, Space opens the
// file again and plays from the start.
TEST_F(KeysTest, SpaceStopsResumesAndPlaysAgainAfterTheEnd) {
    commandLine = WriteMovie("space.vmd", {.frames = 40});
    MainWindow window(player, boxes, commandLine);
    ShowActive(window);
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "space.vmd [Playing]"; }));

    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(Title(window), "space.vmd [Stopped]");
    EXPECT_TRUE(player.Paused);
    // A weak_ptr does not keep the movie alive. If the file were opened again, lock() would give
    // null or another object, and the comparison below would fail.
    const std::weak_ptr<TVMD> stopped = player.CurrentMovie();

    QTest::keyClick(&window, Qt::Key_Space);
    EXPECT_EQ(Title(window), "space.vmd [Playing]");
    EXPECT_FALSE(player.Paused);
    EXPECT_EQ(player.CurrentMovie(), stopped.lock()) << "resumed, not opened again";

    ASSERT_TRUE(WaitFor([&] { return !player.PlayThreadRunning(); }));
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "space.vmd [Stopped]"; }));
    EXPECT_EQ(player.CurrentFrame, 40);

    QTest::keyClick(&window, Qt::Key_Space);
    ASSERT_TRUE(WaitFor([&] { return player.PlayThreadRunning(); }));
    EXPECT_EQ(Title(window), "space.vmd [Playing]");
    EXPECT_LT(player.CurrentFrame, 40) << "played again from the start";
}

// With no movie loaded, Space leaves the bare program title and starts no playback, and Paused
// stays false.
TEST_F(KeysTest, SpaceWithNothingOpenDoesNothing) {
    MainWindow window(player, boxes);
    ShowActive(window);
    QTest::keyClick(&window, Qt::Key_Space);
    QTest::qWait(100);
    EXPECT_EQ(Title(window), "Orvane v0.05x");
    EXPECT_FALSE(player.PlayThreadRunning());
    EXPECT_FALSE(player.Paused);
}

// Digit runs compare by value and letters ignore case. So "x9" sorts before "x0010" because 9 <
// 10, and "x007" ties "x7" on 7 and is then decided by '.' before 'b'. A full tie ignoring case
// falls back to bytes, where 'S' sorts before 's'. Equal names are not less, as a strict order
// needs.
TEST(MovieFolderTest, NaturalOrder) {
    const struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"a2.vmd", "A10.VMD", true},       {"A10.VMD", "a2.vmd", false},
        {"intro.vmd", "INTRO2.vmd", true}, {"b.vmd", "a.vmd", false},
        {"x007.vmd", "x7b.vmd", true},     {"x9.vmd", "x0010.vmd", true},
        {"Same.vmd", "same.vmd", true}, // a tie ignoring case goes by bytes
        {"same.vmd", "same.vmd", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NaturalLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

// In natural order the four movies are a2, A10, b and c.Vmd. Starting at b, the steps go down to
// c.Vmd, wrap to a2, reach A10, then go up to a2, wrap back to c.Vmd and return to b. The text
// file, the .bak file and the folder named like a movie are skipped.
TEST_F(KeysTest, PageDownAndUpStepThroughTheFolderInNameOrderAndWrapAround) {
    const MovieShape shape{.frames = 40};
    // Written out of order; two names differ only in case and numbers sort by value.
    for (const char* name : {"b.vmd", "A10.VMD", "c.Vmd", "a2.vmd"})
        WriteMovie(name, shape);
    WriteBytes("notes.txt", {'x'});
    WriteBytes("old.vmd.bak", {'x'});
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.vmd")); // a folder is no movie
    commandLine = dir_.filePath("b.vmd").toStdString();
    MainWindow window(player, boxes, commandLine);
    ShowActive(window);
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "b.vmd [Playing]"; }));

    const struct {
        Qt::Key key;
        const char* name;
    } steps[] = {
        {Qt::Key_PageDown, "c.Vmd"},   {Qt::Key_PageDown, "a2.vmd"}, // wraps to the first
        {Qt::Key_PageDown, "A10.VMD"}, {Qt::Key_PageUp, "a2.vmd"},
        {Qt::Key_PageUp, "c.Vmd"}, // wraps to the last
        {Qt::Key_PageUp, "b.vmd"},
    };
    for (const auto& step : steps) {
        // Compares against the previous movie object, so a matching title alone does not pass
        // before the new movie has opened.
        const std::shared_ptr<TVMD> before = player.CurrentMovie();
        QTest::keyClick(&window, step.key);
        const std::string wanted = std::string(step.name) + " [Playing]";
        ASSERT_TRUE(WaitFor([&] {
            return Title(window) == wanted && player.CurrentMovie() != before;
        })) << Title(window)
            << ", wanted " << wanted;
        EXPECT_EQ(NamePart(window.Controller().MovieFileName()), step.name);
    }

    // A movie deleted meanwhile still has its place among the names.
    ASSERT_TRUE(QFile::remove(dir_.filePath("b.vmd")));
    EXPECT_EQ(NamePart(NeighbourMovie(window.Controller().MovieFileName(), 1)), "c.Vmd");
    EXPECT_EQ(NamePart(NeighbourMovie(window.Controller().MovieFileName(), -1)), "A10.VMD");
    EXPECT_TRUE(boxes_.empty());
}

// A path inside a disc image is written as image + ":/folder/name". Only movies in the current
// movie's folder count, including the .DAT one, and the natural order a2.DAT, A10.VMD, b.vmd wraps
// from b back to a2.DAT.
TEST_F(KeysTest, PageDownInsideADiscImageGoesThroughTheMoviesOfThatFolderThere) {
    for (const char* folder : {"disc/MOVIES", "disc/OTHER"})
        ASSERT_TRUE(QDir(dir_.path()).mkpath(folder));
    for (const char* name :
         {"disc/MOVIES/b.vmd", "disc/MOVIES/A10.VMD", "disc/MOVIES/a2.DAT", "disc/OTHER/c.vmd"})
        WriteMovie(name, MovieShape{});
    WriteBytes("disc/MOVIES/notes.vmd", {'x'}); // not a movie, whatever its name
    const std::string image =
        testing::MakeDisc(dir_.filePath("disc").toStdString(), dir_.path().toStdString(), "GAME")
            .string();
    commandLine = image + ":/MOVIES/b.vmd";
    MainWindow window(player, boxes, commandLine);
    ShowActive(window);
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "b.vmd [Playing]"; }));
    // Natural order of the names, wrapping around, the other folder left out.
    EXPECT_EQ(NeighbourMovie(commandLine, 1), image + ":/MOVIES/a2.DAT");
    EXPECT_EQ(NeighbourMovie(commandLine, -1), image + ":/MOVIES/A10.VMD");
    EXPECT_EQ(NeighbourMovie(image + ":/MOVIES/A10.VMD", 1), image + ":/MOVIES/b.vmd");
    QTest::keyClick(&window, Qt::Key_PageDown);
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "a2.DAT [Playing]"; })) << Title(window);
    // The image's notes.vmd, being no movie, must not produce an error box while stepping.
    EXPECT_TRUE(boxes_.empty());
}

// With no movie, both Page keys leave the program title and no file name.
TEST_F(KeysTest, PageDownWithNothingOpenDoesNothing) {
    MainWindow window(player, boxes);
    ShowActive(window);
    QTest::keyClick(&window, Qt::Key_PageDown);
    QTest::keyClick(&window, Qt::Key_PageUp);
    QTest::qWait(100);
    EXPECT_EQ(Title(window), "Orvane v0.05x");
    EXPECT_TRUE(window.Controller().MovieFileName().empty());
}

// Each Up or Down moves the volume by 10, held between 0 and 100. So Up at 100 stays at 100, seven
// Downs from 50 stop at 0, and twelve Ups from 10 stop at 100. Mute keeps the volume but makes the
// gain 0. Any change of level unmutes, so Up from a muted 0 gives 10.
TEST_F(KeysTest, VolumeStaysWithinItsBoundsAndMuteKeepsIt) {
    MainWindow window(player, boxes);
    ShowActive(window);
    EXPECT_EQ(player.Level().Volume(), 100);
    const struct {
        Qt::Key key;
        int presses;
        int volume;
        bool muted;
    } steps[] = {
        {Qt::Key_Up, 1, 100, false},  {Qt::Key_Down, 1, 90, false}, {Qt::Key_Down, 4, 50, false},
        {Qt::Key_M, 1, 50, true},     {Qt::Key_M, 1, 50, false},    {Qt::Key_Down, 7, 0, false},
        {Qt::Key_M, 1, 0, true},      {Qt::Key_Up, 1, 10, false}, // a change of level unmutes
        {Qt::Key_Up, 12, 100, false},
    };
    for (const auto& s : steps) {
        for (int i = 0; i < s.presses; ++i)
            QTest::keyClick(&window, s.key);
        EXPECT_EQ(player.Level().Volume(), s.volume);
        EXPECT_EQ(player.Level().Muted(), s.muted);
        EXPECT_EQ(player.Level().GainPercent(), s.muted ? 0 : s.volume);
        EXPECT_EQ(window.KeyAction(KeyCommand::Mute)->isChecked(), s.muted);
    }
}

// Sends a drop of `data` onto the window; true when the window took it.
bool Drop(MainWindow& window, QMimeData& data) {
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&window, &drop);
    return drop.isAccepted();
}

// Plain text and a remote URL are refused, with no box and no title change. Of several local
// files, the first plays. A file that is no movie is still accepted, but the box then says it is
// invalid and the playing movie stays.
TEST_F(KeysTest, ADroppedFileOpensAndAnythingElseIsRefusedSilently) {
    const std::string first = WriteMovie("dropped.vmd", {.frames = 40});
    const std::string second = WriteMovie("other.vmd", {.frames = 40});
    MainWindow window(player, boxes);
    ShowActive(window);

    QMimeData text;
    text.setText(QString::fromStdString(first));
    // (A folder dropped shows the library: LibraryTest.)
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/movie.vmd"))});
    for (QMimeData* refused : {&text, &remote})
        EXPECT_FALSE(Drop(window, *refused)) << refused->text().toStdString();
    QTest::qWait(100);
    EXPECT_EQ(Title(window), "Orvane v0.05x");
    EXPECT_TRUE(boxes_.empty());

    // Several files: the first one plays.
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QString::fromStdString(first)),
                   QUrl::fromLocalFile(QString::fromStdString(second))});
    EXPECT_TRUE(Drop(window, files));
    ASSERT_TRUE(WaitFor([&] { return Title(window) == "dropped.vmd [Playing]"; }));
    EXPECT_EQ(window.Controller().MovieFileName(), first);

    // A file that is no movie: the box says it is invalid, and the movie plays on.
    const std::string notes = WriteBytes("notes.txt", {'h', 'i'});
    QMimeData bad;
    bad.setUrls({QUrl::fromLocalFile(QString::fromStdString(notes))});
    EXPECT_TRUE(Drop(window, bad));
    ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); }));
    EXPECT_EQ(boxes_[0].text, "Invalid VMD file");
    EXPECT_TRUE(player.PlayThreadRunning());
    EXPECT_EQ(window.Controller().MovieFileName(), first);
}

// The box keeps the same text for any invalid file, and the details carry the path and the reason.
// A missing file's reason is the system's "No such file or directory" text.
TEST_F(KeysTest, AnInvalidFileBoxKeepsItsTextAndGivesTheReasonAsDetails) {
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {WriteBytes("words.vmd", {'h', 'e', 'l', 'l', 'o', '\n'}), "not a VMD movie"},
        {dir_.filePath("gone.vmd").toStdString(), "No such file or directory"},
    };
    MainWindow window(player, boxes);
    for (const auto& c : cases) {
        boxes_.clear();
        // Setting the file name directly and triggering Play reaches the same check as opening a
        // file, without a file dialog.
        window.Controller().SetMovieFileName(c.path);
        window.Menu().Action(CM_PLAY)->trigger();
        ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); })) << c.path;
        EXPECT_EQ(boxes_[0].text, "Invalid VMD file");
        EXPECT_EQ(boxes_[0].caption, "Error");
        EXPECT_NE(boxes_[0].details.find(c.path), std::string::npos) << boxes_[0].details;
        EXPECT_NE(boxes_[0].details.find(c.reason), std::string::npos) << boxes_[0].details;
    }
}

// Every key binding has an action in the context menu whose text ends with a tab and the key in
// native text. Only menu-only entries with no keys skip that check. No menu-bar item or submenu
// item carries a shortcut.
TEST_F(KeysTest, TheContextMenuShowsEveryKeyWhileTheMenuBarKeepsNone) {
    MainWindow window(player, boxes);
    const QList<QAction*> listed = window.ContextMenu()->actions();
    for (const KeyBinding& binding : KeyBindings()) {
        QAction* action = window.KeyAction(binding.command);
        ASSERT_NE(action, nullptr) << binding.text;
        EXPECT_TRUE(listed.contains(action)) << binding.text;
        if (binding.keys.isEmpty()) // an entry of the menu only (Load subtitles...)
            continue;
        EXPECT_TRUE(action->text().endsWith(
            QLatin1Char('\t') + binding.keys.first().toString(QKeySequence::NativeText)))
            << action->text().toStdString();
    }
    // An entry does what its key does.
    window.KeyAction(KeyCommand::Zoom2)->trigger();
    EXPECT_EQ(window.Zoom(), 2);
    // Tall pixels leave Zoom2 checked, so the zoom and the pixel shape are held apart.
    window.KeyAction(KeyCommand::TallPixels)->trigger();
    EXPECT_TRUE(window.TallPixels());
    EXPECT_TRUE(window.KeyAction(KeyCommand::Zoom2)->isChecked());
    EXPECT_FALSE(window.KeyAction(KeyCommand::Zoom1)->isChecked());
    for (QAction* top : window.menuBar()->actions()) {
        EXPECT_TRUE(top->shortcut().isEmpty()) << top->text().toStdString();
        if (top->menu()) {
            for (QAction* item : top->menu()->actions())
                EXPECT_TRUE(item->shortcut().isEmpty()) << item->text().toStdString();
        }
    }
}

TEST_F(KeysTest, CtrlOOpensTheFileDialog) {
    MainWindow window(player, boxes);
    ShowActive(window);
    bool shown = false;
    // The handler is registered before the key is sent, so it is in place when the modal dialog
    // opens. Escape then closes the dialog unanswered.
    auto answer = WhenModalShows([&](QWidget* dialog) {
        shown = dialog->windowTitle() == "Select VMD file...";
        QTest::keyClick(dialog, Qt::Key_Escape);
    });
    QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
    ASSERT_TRUE(WaitFor([&] { return shown; }));
    // The dialog closed without a choice leaves the program title and opens nothing.
    EXPECT_EQ(Title(window), "Orvane v0.05x");
}

} // namespace
} // namespace orvane::shelltest
