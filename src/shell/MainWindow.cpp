#include "MainWindow.h"

#include "AboutBox.h"
#include "ChooseMovieFile.h"
#include "Commands.h"
#include "DataRate.h"
#include "DisplayRows.h"
#include "DisplayWidget.h"
#include "PictureScale.h"
#include "PositionOverlay.h"
#include "QtMessageBox.h"
#include "SeekKeys.h"
#include "ShellState.h"
#include "SubtitleOverlay.h"
#include "container/MovieErrors.h"
#include "container/MovieInfo.h"
#include "container/MovieTiming.h"
#include "engine/Player.h"
#include "platform/MessageBox.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QMenuBar>
#include <QThread>

#include <cmath>
#include <iostream>
#include <memory>
#include <utility>

namespace orvane {
namespace {

constexpr int kStartWidth = 320;
constexpr int kStartHeight = 200;

} // namespace

MainWindow::MainWindow(Player& player)
    : player_(player), display_(new DisplayWidget),
      subtitles_(new SubtitleOverlay(display_, player)),
      menu_(menuBar(), [this](int command) { OnCommand(command); }) {
    setCentralWidget(display_);
    overlay_ = new PositionOverlay(display_, player_);
    overlay_->SetAfterEnd([this]() -> std::optional<PlayPosition> {
        if (player_.MovieFileName.empty() || lastFrameCount_ <= 0 || display_->Shown().isNull())
            return std::nullopt;
        return PlayPosition{FrameOnScreen(), lastFrameCount_, lastFrameRate_};
    });
    overlay_->SetGoTo([this](std::int32_t frame) { GoToFrame(frame); });
    new SeekKeys(this, overlay_, player_);
    player_.SetWindowTitle(kProgramTitle);
    SetTitle(kProgramTitle);
    // The window starts 320 x 200 with its menu bar; the first frame shown
    // gives the area below the menu bar the movie's size. The user may make it
    // any size; the picture then takes the largest whole zoom that fits.
    setMinimumSize(1, 1);
    resize(kStartWidth, kStartHeight);
    setAcceptDrops(true);
    CreateKeyActions();
    connect(display_, &DisplayWidget::DoubleClicked, this,
            [this] { OnKeyCommand(KeyCommand::FullScreen); });
    player_.SetMainWindow(this);
    SetMessageBoxOwner(this);
    // The movie named on the command line opens once the window is up and
    // its event loop runs.
    if (!player_.MovieFileName.empty()) {
        openingCommandLine_ = true;
        PostOpenMovie();
    }
}

MainWindow::~MainWindow() {
    EndPlayback();
    if (player_.GetMainWindow() == this)
        player_.SetMainWindow(nullptr);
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
        const std::string path = ChooseMovieFile(this, player_.MovieFileName);
        if (path.empty())
            return; // cancelled: whatever plays goes on playing
        player_.MovieFileName = path;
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

MainWindow::LoadedMovie MainWindow::LoadMovie(const std::string& path) {
    LoadedMovie loaded;
    try {
        loaded.movie = std::make_shared<TVMD>(path);
        if (!loaded.movie->LoadHeader()) {
            loaded.reason = loaded.movie->LoadError().empty() ? std::string("not a VMD movie")
                                                              : loaded.movie->LoadError();
            loaded.movie.reset();
        }
    } catch (const std::exception& error) {
        loaded.movie.reset();
        loaded.reason = DescribeMovieError(error);
        loaded.readError = true;
    }
    return loaded;
}

void MainWindow::RefuseMovie(const std::string& path, const std::string& reason) {
    std::cerr << "orvane: " << path << ": " << reason << '\n';
    ShowMessageBox("Invalid VMD file", "Error", MessageIcon::Error, path + ":\n" + reason);
}

void MainWindow::OpenChecked(const std::string& path) {
    // Opened from a key or a drop: the movie shown now stays until the new one
    // has loaded.
    LoadedMovie loaded = LoadMovie(path);
    if (!loaded.movie) {
        RefuseMovie(path, loaded.reason);
        return;
    }
    player_.MovieFileName = path;
    checkedMovie_ = std::move(loaded.movie);
    PostOpenMovie();
}

void MainWindow::OpenMovie() {
    const bool fromCommandLine = std::exchange(openingCommandLine_, false);
    LoadedMovie loaded;
    loaded.movie = std::move(checkedMovie_);
    // Any playback ends (and its movie is let go) before another one starts.
    EndPlayback();
    if (player_.MovieFileName.empty())
        return;

    player_.SetWindowTitle(NamePart(player_.MovieFileName));
    if (!loaded.movie || loaded.movie->Path() != player_.MovieFileName)
        loaded = LoadMovie(player_.MovieFileName);

    if (loaded.readError && fromCommandLine) {
        // Named on the command line, a movie that cannot be read ends the
        // program; opened from the running player, it is refused like any
        // other file that is no movie.
        FailOnReadError(loaded.reason);
        return;
    }
    if (!loaded.movie) {
        // Nothing plays now: the title goes back to the one of a window without
        // a movie instead of claiming the stopped movie still plays.
        player_.SetWindowTitle(kProgramTitle);
        SetTitle(kProgramTitle);
        RefuseMovie(player_.MovieFileName, loaded.reason);
        return;
    }

    if (player_.MovieFileName != openedPath_)
        ClearLoop();
    if (dataRate_ != nullptr && dataRate_->isVisible() && dataRatePath_ != player_.MovieFileName) {
        dataRate_->ShowMovie(*loaded.movie,
                             QString::fromStdString(NamePart(player_.MovieFileName)));
        dataRatePath_ = player_.MovieFileName;
    }
    openedPath_ = player_.MovieFileName;
    lastFrameCount_ = loaded.movie->GetFrameCount();
    lastFrameRate_ = MovieFrameRate(loaded.movie->Facts()).PerSecond();
    player_.DisplayResize = true;
    const std::int32_t at = std::exchange(reopenAt_, -1);
    player_.Paused = at >= 0;
    SetTitle(player_.GetWindowTitle() + (at >= 0 ? " [Stopped]" : " [Playing]"));
    player_.SetCurrentMovie(std::move(loaded.movie));
    SubtitlesForMovie(player_.MovieFileName);
    player_.StartPlayThread();
    if (at >= 0)
        player_.RequestSeek(at);
}

void MainWindow::ReopenAt(std::int32_t frame) {
    reopenAt_ = frame;
    OpenMovie();
}

void MainWindow::FailOnReadError(const std::string& reason) {
    // A movie that cannot be read while it loads ends the program, after saying why.
    std::cerr << "orvane: " << player_.MovieFileName << ": " << reason << '\n';
    ShowMessageBox("Can not read the movie file " + player_.MovieFileName + ":\n" + reason, "Error",
                   MessageIcon::Error);
    EndPlayback();
    EndProgram(1);
}

void MainWindow::Play() {
    // A local reference keeps the movie alive even if its playback ends meanwhile.
    const std::shared_ptr<TVMD> movie = player_.CurrentMovie();
    const bool endShownAgain =
        std::exchange(endShownAgain_, false) && FrameOnScreen() + 1 >= lastFrameCount_;
    if (movie && player_.Paused && !endShownAgain) {
        SetTitle(player_.GetWindowTitle() + " [Playing]");
        player_.Paused = false;
        return;
    }
    // Nothing plays, or the movie plays: open it again from its first frame.
    PostOpenMovie();
}

void MainWindow::Stop() {
    const std::shared_ptr<TVMD> movie = player_.CurrentMovie();
    if (!movie || player_.Paused)
        return;
    player_.Paused = true;
    SetTitle(player_.GetWindowTitle() + " [Stopped]");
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
    if (interlaced == player_.InterlacedMode && doubleHeight == player_.DoubleHeightMode) {
        menu_.RestoreMarks();
        return;
    }
    // The surface changes its height only between Normal size and a doubled
    // mode; Interlaced and Double height share one.
    if ((player_.InterlacedMode || player_.DoubleHeightMode) != (interlaced || doubleHeight))
        player_.DisplayResize = true;
    player_.InterlacedMode = interlaced;
    player_.DoubleHeightMode = doubleHeight;
    menu_.MarkMode(command);
    // Paused, or after the end, nothing new would be shown until playback
    // runs: the frame on screen is shown again in the new mode at once.
    if (player_.CurrentMovie() && player_.Playing.load()) {
        if (player_.Paused.load())
            player_.RequestSeek(FrameOnScreen());
    } else if (!openedPath_.empty() && player_.MovieFileName == openedPath_ &&
               !display_->Shown().isNull()) {
        ReopenAt(FrameOnScreen());
        endShownAgain_ = true;
    }
}

void MainWindow::ShowMovieInfo() {
    const std::shared_ptr<TVMD> movie = player_.CurrentMovie();
    if (!movie)
        return;
    ShowMessageBox(MovieInfoText(movie->Facts()), "Movie Information", MessageIcon::None);
}

void MainWindow::EndPlayback() {
    // Also after a playback that ended by itself: its thread is joined here.
    player_.StopPlayback();
    player_.SetCurrentMovie(nullptr);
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

void MainWindow::SetClientSize(int width, int height, DisplayMode mode) {
    // Queued even on the window's thread, so that it keeps its place before the
    // pictures the playback thread hands over after it.
    const QSize shown = LaidOutSize(QSize(width, height), mode);
    QMetaObject::invokeMethod(
        this, [this, shown] { ApplyClientSize(shown.width(), shown.height()); },
        Qt::QueuedConnection);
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
        ResizeWindow(start);
        return;
    }
    // A zoom counts the screen's own pixels: on a scaled screen the client
    // area is the picture's device size in the window's units, rounded up.
    const QSize device = ScaledSize(surfaceSize_, zoom_, tallPixels_);
    const qreal ratio = devicePixelRatioF();
    // At a fractional ratio one unit more, as the area may start part-way
    // into a device pixel.
    const int spare = ratio == std::floor(ratio) ? 0 : 1;
    const QSize client(static_cast<int>(std::ceil(device.width() / ratio - 1e-6)) + spare,
                       static_cast<int>(std::ceil(device.height() / ratio - 1e-6)) + spare);
    int menuHeight = menuBar()->heightForWidth(client.width());
    if (menuHeight < 0)
        menuHeight = menuBar()->sizeHint().height();
    ResizeWindow(QSize(client.width(), client.height() + menuHeight));
}

void MainWindow::ResizeWindow(QSize size) {
    // An exact size is asked for: a maximized window comes back to a normal one.
    if (isMaximized())
        showNormal();
    resize(size);
}

void MainWindow::ShowPicture(const MoviePicture& picture) {
    display_->TakePicture(picture);
}

} // namespace orvane
