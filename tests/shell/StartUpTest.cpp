// Start-up as the command line drives it: help, version and bad options are
// answered without a window (in the real program too); "/?" shows only the
// About box; a movie that cannot be opened says so in a window that then ends
// normally; a read error while loading ends the program with code 1.
#include "StartUp.h"
#include "MainWindow.h"
#include "ShellFixture.h"
#include "Spawn.h"
#include "TempFile.h"

#include <QApplication>
#include <QTest>
#include <QTimer>

#include <fcntl.h>
#include <sstream>
#include <unistd.h>

namespace orvane::shelltest {
namespace {

using StartUpTest = ShellTest;

// Returns the first top-level widget that is a MainWindow, or null when there is none, so tests
// can tell whether start-up made its window.
MainWindow* FindMainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    return nullptr;
}

// A later option wins over an earlier one ("--version" then "-h" is Help), and a movie named
// before an option is still kept. After "--" every argument is a movie name, and a lone "-" is a
// name too.
TEST(CommandLineTest, OptionsAnywhereBeforeTheEndOfOptionsAndOneMovie) {
    using Action = CommandLine::Action;
    const struct {
        std::vector<std::string> arguments;
        Action action;
        std::string movieOrRefusal;
    } cases[] = {
        {{}, Action::Play, ""},
        {{"movie.vmd"}, Action::Play, "movie.vmd"},
        {{"-"}, Action::Play, "-"},
        {{"/?"}, Action::About, "/?"},
        {{"-h"}, Action::Help, ""},
        {{"movie.vmd", "--help"}, Action::Help, "movie.vmd"},
        {{"-V"}, Action::Version, ""},
        {{"--version", "-h"}, Action::Help, ""},
        {{"--", "-x.vmd"}, Action::Play, "-x.vmd"},
        {{"--", "--help"}, Action::Play, "--help"},
        {{"--bogus"}, Action::Refuse, "unknown option --bogus"},
        {{"-v"}, Action::Refuse, "unknown option -v"},
        {{"--help=x"}, Action::Refuse, "unknown option --help=x"},
        {{"-x.vmd"}, Action::Refuse, "unknown option -x.vmd"},
        {{"a.vmd", "b.vmd"}, Action::Refuse, "one movie at a time, not also 'b.vmd'"},
    };
    for (const auto& c : cases) {
        const CommandLine line = ReadCommandLine(c.arguments);
        // Failures name the last argument, or "(none)" for an empty list.
        const std::string shown = c.arguments.empty() ? "(none)" : c.arguments.back();
        EXPECT_EQ(line.action, c.action) << shown;
        // A refusal is checked by its message, and every other action by the movie it kept.
        EXPECT_EQ(c.action == Action::Refuse ? line.refusal : line.movie, c.movieOrRefusal)
            << shown;
    }
}

// Help and version answer 0 and a refusal answers 2, each on its own stream. Arguments that need a
// window get no answer, write nothing and make no widget.
TEST(CommandLineTest, HelpVersionAndRefusalsAreAnsweredWithoutAWindow) {
    std::ostringstream help, version, refusal, none;
    EXPECT_EQ(AnswerWithoutWindow(ReadCommandLine({"--help"}), help, none), 0);
    // Searching back from position 0 can only find the usage line at the very start, so a result
    // of 0 checks that the text begins with it.
    EXPECT_EQ(help.str().rfind(
                  "Usage: orvane [OPTION] [--] [MOVIE.vmd | FOLDER | IMAGE | IMAGE:/PATH]\n", 0),
              0u)
        << help.str();
    for (const char* key : {"Space", "Ctrl+S", "Ctrl+G", "Ctrl+I", "PgDown", "--version"})
        EXPECT_NE(help.str().find(key), std::string::npos) << key;
    EXPECT_EQ(AnswerWithoutWindow(ReadCommandLine({"-V"}), version, none), 0);
    EXPECT_EQ(version.str(), "orvane " ORVANE_VERSION "\n");
    EXPECT_EQ(AnswerWithoutWindow(ReadCommandLine({"--bogus"}), none, refusal), 2);
    EXPECT_EQ(refusal.str(), "orvane: unknown option --bogus (try --help)\n");
    for (const char* windowed : {"movie.vmd", "/?"})
        EXPECT_EQ(AnswerWithoutWindow(ReadCommandLine({windowed}), none, none), std::nullopt);
    EXPECT_EQ(none.str(), "");
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
}

// The real program, with no display to open: whatever it answers, it answers
// before it would need one.
TEST(CommandLineTest, TheProgramAnswersAndEndsBeforeAnyWindow) {
    using orvane::testing::Spawned;
    const struct {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;
        std::string err;
    } cases[] = {
        {{"-V"}, 0, "orvane " ORVANE_VERSION "\n", ""},
        {{"--version"}, 0, "orvane " ORVANE_VERSION "\n", ""},
        {{"-h"}, 0, "Usage: orvane", ""},
        {{"--bogus"}, 2, "", "orvane: unknown option --bogus (try --help)\n"},
        {{"--", "a.vmd", "b.vmd"},
         2,
         "",
         "orvane: one movie at a time, not also 'b.vmd' (try --help)\n"},
    };
    // A platform that cannot start: a window would end the program with Qt's error.
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    // With a platform that cannot load, any case that reached a window would end with Qt's error
    // instead of the expected output and code.
    qputenv("QT_QPA_PLATFORM", "no-such-platform");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const orvane::testing::TempFile outFile({}, "out.txt");
        const int outFd = ::open(outFile.path().c_str(), O_WRONLY | O_TRUNC);
        ASSERT_GE(outFd, 0);
        std::vector<std::string> argv{ORVANE_BIN};
        argv.insert(argv.end(), c.arguments.begin(), c.arguments.end());
        // The descriptor of the file opened above is handed to the program, and what lands in the
        // file is compared once the program has ended.
        Spawned program(argv, -1, outFd);
        EXPECT_EQ(program.Wait(), c.exitCode);
        ::close(outFd);
        const std::vector<std::uint8_t> out = orvane::testing::ReadWholeFile(outFile.path());
        // Only the expected text's length is compared, so "Usage: orvane" matches the whole help.
        EXPECT_EQ(std::string(out.begin(), out.end()).substr(0, c.out.size()), c.out);
        EXPECT_EQ(program.Err(), c.err);
    }
    // The platform variable is put back, so later tests run on the platform chosen at start.
    qputenv("QT_QPA_PLATFORM", platform);
}

// RunStartUp blocks while the About box runs its own loop. WhenModalShows checks the box from
// inside that loop and closes it, which lets start-up return 0.
TEST_F(StartUpTest, HelpSwitchShowsAboutWithNoOwnerAndNoWindow) {
    bool seen = false;
    const auto answer = WhenModalShows([&](QWidget* box) {
        seen = true;
        EXPECT_EQ(box->windowTitle(), "About...");
        EXPECT_EQ(box->parentWidget(), nullptr);
        EXPECT_EQ(FindMainWindow(), nullptr);
        box->close();
    });
    EXPECT_EQ(RunStartUp(player, boxes, "/?"), 0);
    EXPECT_TRUE(seen);
    EXPECT_EQ(FindMainWindow(), nullptr);
}

TEST_F(StartUpTest, ArgumentsCloseToTheHelpSwitchAreMovieNames) {
    for (const char* argument : {"/h", "-?", "/?x", "/ ?", "//?"}) {
        boxes_.clear();
        // Queued at zero delay, the check runs once start-up's loop is going. It waits for the
        // error box to be recorded, then closes the window so that RunStartUp returns.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(WaitFor([&] { return !boxes_.empty(); }));
            MainWindow* window = FindMainWindow();
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->windowTitle(), "Orvane v0.05x");
            window->close();
        });
        EXPECT_EQ(RunStartUp(player, boxes, argument), 0) << argument;
        ASSERT_EQ(boxes_.size(), 1u) << argument;
        EXPECT_EQ(boxes_[0].text, "Invalid VMD file");
        EXPECT_EQ(boxes_[0].caption, "Error");
    }
}

TEST_F(StartUpTest, NamedMovieStartsPlayingOnceTheWindowIsUp) {
    // 50 frames at 100 ms each play for about 5 seconds, long enough for the title to show the
    // movie still playing.
    const std::string movie = WriteMovie("named movie.vmd", {.frames = 50});
    QTimer::singleShot(0, [&] {
        MainWindow* window = FindMainWindow();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        ASSERT_TRUE(WaitFor([&] { return window->windowTitle() == "named movie.vmd [Playing]"; }));
        window->close();
    });
    EXPECT_EQ(RunStartUp(player, boxes, movie), 0);
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(StartUpTest, ReadErrorWhileLoadingEndsWithCode1) {
    const std::string cut = WriteBytes("cut.vmd", {0x2E, 0x03, 0x01});
    // A file this short fails while loading. Start-up records one box and returns 1 without the
    // test closing any window.
    EXPECT_EQ(RunStartUp(player, boxes, cut), 1);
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
