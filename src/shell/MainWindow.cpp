#include "MainWindow.h"

#include "AboutBox.h"
#include "ChooseMovieFile.h"
#include "Commands.h"
#include "DataRate.h"
#include "DisplayRows.h"
#include "DisplayWidget.h"
#include "PictureScale.h"
#include "PositionOverlay.h"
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
#include <QStackedWidget>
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

MainWindow::MainWindow(Player& player, MessageBoxes& boxes, const std::string& movieFileName)
    : player_(player), boxes_(boxes), display_(new DisplayWidget), pages_(new QStackedWidget),
      subtitles_(new SubtitleOverlay(display_, player, boxes)),
      menu_(menuBar(), [this](int command) { OnCommand(command); }), controller_(player, *this) {
    // The picture, and the library when one is open, share the client area.
    pages_->addWidget(display_);
    setCentralWidget(pages_);
    overlay_ = new PositionOverlay(display_, player_, controller_);
    overlay_->SetGoTo([this](std::int32_t frame) { GoToFrame(frame); });
    new SeekKeys(this, overlay_, player_);
    SetTitle(kProgramTitle);
    // The window starts 320 x 200 with its menu bar; the first frame shown
    // gives the area below the menu bar the movie's size. The user may make it
    // any size; the picture then takes the largest whole zoom that fits.
    setMinimumSize(1, 1);
    resize(kStartWidth, kStartHeight);
    setAcceptDrops(true);
    CreateKeyActions();
    CreateLibraryActions();
    connect(display_, &DisplayWidget::DoubleClicked, this,
            [this] { OnKeyCommand(KeyCommand::FullScreen); });
    player_.SetMainWindow(this);
    // The movie (or the folder or image) named on the command line opens once
    // the window is up and its event loop runs.
    OpenLibraryFromCommandLine(movieFileName);
}

MainWindow::~MainWindow() {
    controller_.EndPlayback();
    if (player_.GetMainWindow() == this)
        player_.SetMainWindow(nullptr);
}

void MainWindow::customEvent(QEvent* event) {
    if (event->type() == WM_OPENMOVIE) {
        controller_.OpenMovie();
        return;
    }
    QMainWindow::customEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event) {
    controller_.EndPlayback();
    event->accept();
    EndProgram(0);
}

void MainWindow::OnCommand(int command) {
    switch (command) {
    case CM_OPEN: {
        const std::string path = ChooseMovieFile(this, controller_.MovieFileName());
        if (path.empty())
            return; // cancelled: whatever plays goes on playing
        controller_.OpenChosen(path);
        return;
    }
    case CM_PLAY:
        controller_.Play();
        return;
    case CM_STOP:
        controller_.Stop();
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
        controller_.EndPlayback();
        EndProgram(0);
        return;
    default:
        return;
    }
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
    controller_.ShowAgainInNewMode();
}

void MainWindow::ShowMovieInfo() {
    const std::shared_ptr<TVMD> movie = player_.CurrentMovie();
    if (!movie)
        return;
    boxes_.Show(MovieInfoText(movie->Facts()), "Movie Information", MessageIcon::None);
}

void MainWindow::PostOpenMovie() {
    QCoreApplication::postEvent(this, new QEvent(WM_OPENMOVIE));
}

void MainWindow::Post(std::function<void()> step) {
    if (QThread::currentThread() == thread())
        step();
    else
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void MainWindow::ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                             const std::string& details) {
    boxes_.Show(text, caption, icon, details);
}

bool MainWindow::PictureShown() const {
    return !display_->Shown().isNull();
}

void MainWindow::MovieOpening(const TVMD& movie, const std::string& path) {
    if (dataRate_ != nullptr && dataRate_->isVisible() && dataRatePath_ != path) {
        dataRate_->ShowMovie(movie, QString::fromStdString(NamePart(path)));
        dataRatePath_ = path;
    }
    SubtitlesForMovie(path);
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
