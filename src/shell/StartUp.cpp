#include "StartUp.h"

#include "AboutBox.h"
#include "Keys.h"
#include "MainWindow.h"
#include "QtMessageBox.h"
#include "ShellState.h"
#include "audio/SampleDecoder.h"
#include "engine/Playback.h"
#include "platform/MessageBox.h"
#include "platform/sdl/SdlWaveDevice.h"

#include <QApplication>
#include <QIcon>
#include <QStringList>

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

bool RunInfoSwitch(const std::string& firstArgument, std::ostream& out) {
    if (firstArgument == "--version") {
        out << "orvane " ORVANE_VERSION "\n";
        return true;
    }
    if (firstArgument != "--help")
        return false;
    out << "Usage: orvane [MOVIE.vmd]\n"
           "       orvane /?          show the About box\n"
           "       orvane --help      show this help\n"
           "       orvane --version   show the version\n"
           "\n"
           "Plays a Sierra VMD movie in a window, paced by its sound.\n"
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
           "See orvane(1) for the rest.\n";
    return true;
}

int RunMainWindow() {
    SetCurrentMovie(nullptr);
    std::unique_ptr<MainWindow> window;
    try {
        window = std::make_unique<MainWindow>();
    } catch (const std::exception&) {
        ShowMessageBox("Can not create main window", "Error", MessageIcon::None);
        return 0;
    }
    window->show();
    const int loopCode = QApplication::exec();
    return window->ExitCode().value_or(loopCode);
}

int RunStartUp(const std::string& firstArgument) {
    if (firstArgument == "/?") {
        ShowAbout(nullptr);
        return 0;
    }
    MovieFileName = firstArgument;
    return RunMainWindow();
}

int OrvaneMain(int argc, char** argv) {
    // Only the first argument counts, taken whole; Qt is given none of them, so
    // that no movie name is ever read as one of its own options.
    const std::string firstArgument = argc > 1 && argv[1] != nullptr ? argv[1] : "";
    if (RunInfoSwitch(firstArgument, std::cout))
        return 0;
    static int qtArgc = 1;
    static char* qtArgv[] = {argc > 0 ? argv[0] : const_cast<char*>("orvane"), nullptr};
    QApplication app(qtArgc, qtArgv);
    QApplication::setApplicationName(QStringLiteral("orvane"));
    QApplication::setWindowIcon(ProgramIcon());
    // The program ends when the window says so (closed, File/Exit, an error),
    // not when its last box closes.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtMessageBoxes();
    SetWaveDeviceFactory([] { return MakeSdlWaveDevice(); });

    int exitCode = 1;
    try {
        exitCode = RunStartUp(firstArgument);
    } catch (const std::exception& error) {
        std::cerr << "orvane: " << error.what() << '\n';
        ShowMessageBox(std::string("Orvane has to end: ") + error.what(), "Error",
                       MessageIcon::Error);
    }
    ShutDownPlayback();
    return exitCode;
}

} // namespace orvane
