#include "MainWindow.h"

#include "AboutBox.h"
#include "ChooseMovieFile.h"
#include "Commands.h"
#include "DisplayWidget.h"
#include "PictureScale.h"
#include "PositionOverlay.h"
#include "QtMessageBox.h"
#include "SeekKeys.h"
#include "ShellState.h"
#include "SubtitleOverlay.h"
#include "container/MovieErrors.h"
#include "container/MovieInfo.h"
#include "engine/Playback.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QThread>

#include <iostream>
#include <memory>

namespace orvane {
namespace {

constexpr int kStartWidth = 320;
constexpr int kStartHeight = 200;

} // namespace

MainWindow::MainWindow()
    : display_(new DisplayWidget), subtitles_(new SubtitleOverlay(display_)),
      menu_(menuBar(), [this](int command) { OnCommand(command); }) {
    setCentralWidget(display_);
    new SeekKeys(this, new PositionOverlay(display_));
    SetWindowTitle(kProgramTitle);
    SetTitle(kProgramTitle);
    // The window starts 320 x 200 with its menu bar; the first frame shown
    // gives the area below the menu bar the movie's size.
    setFixedSize(kStartWidth, kStartHeight);
    setAcceptDrops(true);
    CreateKeyActions();
    connect(display_, &DisplayWidget::DoubleClicked, this,
            [this] { OnKeyCommand(KeyCommand::FullScreen); });
    SetMainWindow(this);
    SetMessageBoxOwner(this);
    // The movie named on the command line opens once the window is up and
    // its event loop runs.
    if (!MovieFileName.empty())
        PostOpenMovie();
}

MainWindow::~MainWindow() {
    EndPlayback();
    if (GetMainWindow() == this)
        SetMainWindow(nullptr);
    SetMessageBoxOwner(nullptr);
}

void MainWindow::PostOpenMovie() {
    QCoreApplication::postEvent(this, new QEvent(WM_OPENMOVIE));
}

void MainWindow::customEvent(QEvent* event) {
    if (event->type() == WM_OPENMOVIE) {
        OpenMovie();
        return;
    }
    QMainWindow::customEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    EndPlayback();
    event->accept();
    EndProgram(0);
}

void MainWindow::OnCommand(int command) {
    switch (command) {
    case CM_OPEN: {
        const std::string path = ChooseMovieFile(this);
        if (path.empty())
            return; // cancelled: whatever plays goes on playing
        MovieFileName = path;
        PostOpenMovie();
        return;
    }
    case CM_PLAY:
        Play();
        return;
    case CM_STOP:
        Stop();
        return;
    case CM_NORMALSIZE:
    case CM_INTERLACED:
    case CM_DOUBLEHEIGHT:
        ChooseMode(command);
        return;
    case CM_MOVIEINFO:
        ShowMovieInfo();
        return;
    case CM_ABOUT:
        ShowAbout(this);
        return;
    case CM_EXIT:
        // Stop the playback before the program ends rather than leaving the
        // thread to be cut off in the middle of a frame.
        EndPlayback();
        EndProgram(0);
        return;
    default:
        return;
    }
}

void MainWindow::OpenMovie() {
    // Any playback ends (and its movie is let go) before another one starts.
    EndPlayback();
    if (MovieFileName.empty())
        return;

    SetWindowTitle(NamePart(MovieFileName));
    std::shared_ptr<TVMD> movie;
    bool loaded = false;
    try {
        movie = std::make_shared<TVMD>(MovieFileName);
        loaded = movie->LoadHeader();
    } catch (const std::exception& error) {
        FailOnReadError(error);
        return;
    }

    if (!loaded) {
        std::string reason =
            movie->LoadError().empty() ? std::string("not a VMD movie") : movie->LoadError();
        std::cerr << "orvane: " << MovieFileName << ": " << reason << '\n';
        movie.reset();
        // Nothing plays now: the title goes back to the one of a window without
        // a movie instead of claiming the stopped movie still plays.
        SetWindowTitle(kProgramTitle);
        SetTitle(kProgramTitle);
        ShowMessageBox("Invalid VMD file", "Error", MessageIcon::Error,
                       MovieFileName + ":\n" + reason);
        return;
    }

    DisplayResize = true;
    Paused = false;
    SetTitle(GetWindowTitle() + " [Playing]");
    SetCurrentMovie(std::move(movie));
    SubtitlesForMovie(MovieFileName);
    StartPlayThread();
}

void MainWindow::FailOnReadError(const std::exception& error) {
    // A movie that cannot be read while it loads ends the program, after saying why.
    const std::string reason = DescribeMovieError(error);
    std::cerr << "orvane: " << MovieFileName << ": " << reason << '\n';
    ShowMessageBox("Can not read the movie file " + MovieFileName + ":\n" + reason, "Error",
                   MessageIcon::Error);
    EndPlayback();
    EndProgram(1);
}

void MainWindow::Play() {
    // A local reference keeps the movie alive even if its playback ends meanwhile.
    const std::shared_ptr<TVMD> movie = CurrentMovie();
    if (movie && Paused) {
        SetTitle(GetWindowTitle() + " [Playing]");
        Paused = false;
        return;
    }
    // Nothing plays, or the movie plays: open it again from its first frame.
    PostOpenMovie();
}

void MainWindow::Stop() {
    const std::shared_ptr<TVMD> movie = CurrentMovie();
    if (!movie || Paused)
        return;
    Paused = true;
    SetTitle(GetWindowTitle() + " [Stopped]");
}

void MainWindow::ChooseMode(int command) {
    bool interlaced = false;
    bool doubleHeight = false;
    switch (command) {
    case CM_NORMALSIZE:
        break;
    case CM_INTERLACED:
        interlaced = true;
        break;
    case CM_DOUBLEHEIGHT:
        doubleHeight = true;
        break;
    default:
        return;
    }
    if (interlaced == InterlacedMode && doubleHeight == DoubleHeightMode) {
        menu_.RestoreMarks();
        return;
    }
    // The surface changes its height only between Normal size and a doubled
    // mode; Interlaced and Double height share one.
    if ((InterlacedMode || DoubleHeightMode) != (interlaced || doubleHeight))
        DisplayResize = true;
    InterlacedMode = interlaced;
    DoubleHeightMode = doubleHeight;
    menu_.MarkMode(command);
}

void MainWindow::ShowMovieInfo() {
    const std::shared_ptr<TVMD> movie = CurrentMovie();
    if (!movie)
        return;
    ShowMessageBox(MovieInfoText(movie->Facts()), "Movie Information", MessageIcon::None);
}

void MainWindow::EndPlayback() {
    // Also after a playback that ended by itself: its thread is joined here.
    StopPlayback();
    SetCurrentMovie(nullptr);
}

void MainWindow::EndProgram(int exitCode) {
    if (!exitCode_)
        exitCode_ = exitCode;
    QCoreApplication::exit(*exitCode_);
}

void MainWindow::SetTitle(const std::string& text) {
    const std::uint64_t sequence = ++titleSequence_;
    const QString title = QString::fromStdString(text);
    if (QThread::currentThread() == thread()) {
        ApplyTitle(sequence, title);
    } else {
        QMetaObject::invokeMethod(
            this, [this, sequence, title] { ApplyTitle(sequence, title); }, Qt::QueuedConnection);
    }
}

void MainWindow::ApplyTitle(std::uint64_t sequence, const QString& text) {
    if (sequence < appliedTitle_)
        return;
    appliedTitle_ = sequence;
    setWindowTitle(text);
}

void MainWindow::SetClientSize(int width, int height) {
    // Queued even on the window's thread, so that it keeps its place before the
    // surfaces the playback thread hands over after it.
    QMetaObject::invokeMethod(
        this, [this, width, height] { ApplyClientSize(width, height); }, Qt::QueuedConnection);
}

void MainWindow::ApplyClientSize(int width, int height) {
    if (width <= 0 || height <= 0)
        return;
    surfaceSize_ = QSize(width, height);
    // In full screen the picture follows by itself; the window's size waits
    // for the way back.
    if (!fullScreen_)
        ApplyWindowSize();
}

void MainWindow::ApplyWindowSize() {
    if (surfaceSize_.isEmpty()) {
        // No movie yet: the start size, zoomed.
        const QSize start = ScaledSize(QSize(kStartWidth, kStartHeight), zoom_, tallPixels_);
        setFixedSize(start);
        return;
    }
    const QSize client = ScaledSize(surfaceSize_, zoom_, tallPixels_);
    int menuHeight = menuBar()->heightForWidth(client.width());
    if (menuHeight < 0)
        menuHeight = menuBar()->sizeHint().height();
    setFixedSize(client.width(), client.height() + menuHeight);
}

void MainWindow::ShowSurface(const std::uint8_t* rows, int width, int height, int stride,
                             const std::uint8_t* colourTable) {
    display_->TakeSurface(rows, width, height, stride, colourTable);
}

} // namespace orvane
