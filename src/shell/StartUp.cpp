/*
 * Takes the program from argv to its exit code. ReadCommandLine turns the arguments into one
 * action. AnswerWithoutWindow prints help, version or a refusal before Qt starts. Otherwise
 * OrvaneMain builds the QApplication, the message boxes and the player, and RunStartUp shows
 * either the About box or the main window. The player is shut down after that whatever happened.
 * An exception escaping start-up becomes an error box and exit code 1.
 */
#include "StartUp.h"

#include "AboutBox.h"
#include "Keys.h"
#include "MainWindow.h"
#include "QtMessageBox.h"
#include "ShellState.h"
#include "audio/SampleDecoder.h"
#include "engine/Player.h"
#include "platform/MessageBox.h"
#include "platform/sdl/SdlWaveDevice.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <iostream>
#include <memory>

// The icon lives in this static library's resources, which the linker keeps
// only when something names them.
static void LoadShellResources() {
    Q_INIT_RESOURCE(orvane);
}

namespace orvane {

QIcon ProgramIcon() {
    LoadShellResources();
    return QIcon(QStringLiteral(":/orvane/orvane.png"));
}

CommandLine ReadCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool named = false;
    bool optionsEnded = false;
    // The refusal returns a copy of the line, so reading stops at the first bad argument.
    auto refuse = [&line](std::string why) {
        line.action = CommandLine::Action::Refuse;
        line.refusal = std::move(why);
        return line;
    };
    for (const std::string& argument : arguments) {
        // A lone "-" is not an option, so it is taken as a movie name. After "--" nothing is an
        // option.
        const bool option = !optionsEnded && argument.size() > 1 && argument[0] == '-';
        if (option && argument == "--") {
            optionsEnded = true;
        } else if (option && (argument == "-h" || argument == "--help")) {
            // Help wins over Version in either order: "-V -h" and "-h -V" both give Help.
            line.action = CommandLine::Action::Help;
        } else if (option && (argument == "-V" || argument == "--version")) {
            if (line.action != CommandLine::Action::Help)
                line.action = CommandLine::Action::Version;
        } else if (option) {
            return refuse("unknown option " + argument);
        } else if (named) {
            // For example, "a b" refuses with "one movie at a time, not also 'b'".
            return refuse("one movie at a time, not also '" + argument + "'");
        } else {
            named = true;
            line.movie = argument;
        }
    }
    // "/?" means About only when no "--" appeared anywhere and no option changed the action. "--
    // /?" plays a movie named "/?".
    if (line.action == CommandLine::Action::Play && line.movie == "/?" && !optionsEnded)
        line.action = CommandLine::Action::About;
    return line;
}

namespace {

void PrintHelp(std::ostream& out) {
    out << "Usage: orvane [OPTION] [--] [MOVIE.vmd | FOLDER | IMAGE | IMAGE:/PATH]\n"
           "       orvane /?             show the About box\n"
           "  -h, --help     show this help\n"
           "  -V, --version  show the version\n"
           "  --             what follows is a movie name, even when it starts with -\n"
           "\n"
           "Plays a Sierra VMD movie in a window, paced by its sound. A folder, disc\n"
           "image (.iso, .cue, ...) or archive shows its library: every movie in it.\n"
           "\n"
           "Keys:\n";
    for (const KeyBinding& binding : KeyBindings()) {
        QStringList keys;
        for (const QKeySequence& key : binding.keys)
            keys << key.toString(QKeySequence::PortableText);
        out << "  " << keys.join(QStringLiteral(", ")).leftJustified(22).toStdString() << ' '
            << binding.text << '\n';
    }
    out << "\nRight / Left step a frame while paused and jump 5 seconds while playing;\n"
           "Home / End go to the first / last frame.\n"
           "\n"
           "In the library: typing filters, the arrows, Page Up / Down, Home and End\n"
           "move, Enter plays the movie chosen, Esc goes back from it to the library;\n"
           "Page Down / Up go through the library's movies, \"Play all\" plays them.\n"
           "See orvane(1) for the rest.\n";
}

} // namespace

std::optional<int> AnswerWithoutWindow(const CommandLine& line, std::ostream& out,
                                       std::ostream& err) {
    // Play and About need the window, so they reach nullopt.
    switch (line.action) {
    case CommandLine::Action::Help:
        PrintHelp(out);
        return 0;
    case CommandLine::Action::Version:
        out << "orvane " ORVANE_VERSION "\n";
        return 0;
    case CommandLine::Action::Refuse:
        err << "orvane: " << line.refusal << " (try --help)\n";
        // A refused command line exits with 2, after the message on err.
        return 2;
    case CommandLine::Action::Play:
    case CommandLine::Action::About:
        break;
    }
    return std::nullopt;
}

int RunMainWindow(Player& player, MessageBoxes& boxes, const std::string& movieFileName) {
    player.SetCurrentMovie(nullptr);
    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>(player, boxes, movieFileName);
    } catch (const std::exception&) {
        boxes.Show("Can not create main window", "Error", MessageIcon::None);
        return 0;
    }
    // Only Qt boxes take an owner; other kinds of MessageBoxes are left as they are.
    if (auto* qtBoxes = dynamic_cast<QtMessageBoxes*>(&boxes))
        qtBoxes->SetOwner(window.get());
    window->show();
    const int loopCode = QApplication::exec();
    // The window's own exit code wins; the event loop's result is used only when the window sets
    // none.
    return window->ExitCode().value_or(loopCode);
}

int RunStartUp(Player& player, MessageBoxes& boxes, const std::string& firstArgument) {
    if (firstArgument == "/?") {
        ShowAbout(nullptr);
        return 0;
    }
    return RunMainWindow(player, boxes, firstArgument);
}

int OrvaneMain(int argc, char** argv) {
    // Qt is given none of the arguments, so that no movie name is ever read
    // as one of its own options.
    const CommandLine line =
        ReadCommandLine(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
    if (const auto answered = AnswerWithoutWindow(line, std::cout, std::cerr))
        return *answered;
    // These are static because QApplication keeps references to argc and argv for its whole life.
    // When argc is 0, the program name falls back to "orvane".
    static int qtArgc = 1;
    static char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("orvane"), nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setWindowIcon(ProgramIcon());
    // The program ends when the window says so (closed, File/Exit, an error),
    // not when its last box closes.
    QApplication::setQuitOnLastWindowClosed(false);
    QtMessageBoxes boxes;
    Player player;
    // The player gets its SDL wave devices before any movie can start.
    player.SetWaveDeviceFactory(SdlWaveDevices(player.LevelForDevice()));

    int exitCode = 1;
    try {
        exitCode =
            RunStartUp(player, boxes,
                       line.action == CommandLine::Action::About ? std::string("/?") : line.movie);
    } catch (const std::exception& error) {
        std::cerr << "orvane: " << error.what() << '\n';
        boxes.Show(std::string("Orvane has to end: ") + error.what(), "Error", MessageIcon::Error);
    }
    // Whatever still plays (the program can end without a stop) ends here,
    // before the application object goes.
    player.Shutdown();
    return exitCode;
}

} // namespace orvane
