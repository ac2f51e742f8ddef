#include "MainWindow.h"

#include "AboutBox.h"
#include "ChooseMovieFile.h"
#include "Commands.h"
#include "DisplayWidget.h"
#include "MovieFolder.h"
#include "PictureScale.h"
#include "QtMessageBox.h"
#include "ShellState.h"
#include "container/MovieErrors.h"
#include "container/MovieInfo.h"
#include "engine/Playback.h"
#include "platform/MessageBox.h"
#include "platform/OutputVolume.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>

namespace orvane {
namespace {

constexpr int kStartWidth = 320;
constexpr int kStartHeight = 200;
constexpr int kMaxZoom = 4;
constexpr int kVolumeStep = 10;

// The local file a drop carries first, or empty when it carries none.
QString DroppedFile(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls() || data->urls().isEmpty())
        return {};
    const QUrl url = data->urls().first();
    if (!url.isLocalFile())
        return {};
    const QString path = url.toLocalFile();
    return QFileInfo(path).isFile() ? path : QString();
}

// A context menu entry: its text, then its key in the shortcut column.
QString MenuText(const KeyBinding& binding, const QString& text) {
    if (binding.keys.isEmpty())
        return text;
    return text + QLatin1Char('\t') + binding.keys.first().toString(QKeySequence::NativeText);
}

// Why a file cannot be opened, as the system says it (": No such file or
// directory"), or empty when it opens now.
std::string OpenFailure(const std::string& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file != nullptr) {
        std::fclose(file);
        return {};
    }
    return std::string(": ") + std::strerror(errno);
}

} // namespace

MainWindow::MainWindow()
    : display_(new DisplayWidget), menu_(menuBar(), [this](int command) { OnCommand(command); }) {
    setCentralWidget(display_);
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

void MainWindow::CreateKeyActions() {
    contextMenu_ = new QMenu(this);
    auto* zooms = new QActionGroup(this);
    for (const KeyBinding& binding : KeyBindings()) {
        // The key is shown in the menu's shortcut column, but the action holds
        // no shortcut: keys are taken in keyPressEvent, after the menu bar
        // (which needs the arrows and letters while it is open with Alt).
        auto* action = new QAction(MenuText(binding, QString::fromLatin1(binding.text)), this);
        action->setCheckable(binding.checkable);
        connect(action, &QAction::triggered, this,
                [this, command = binding.command] { OnKeyCommand(command); });
        if (binding.separatorBefore)
            contextMenu_->addSeparator();
        contextMenu_->addAction(action);
        keyActions_[binding.command] = action;
    }
    for (KeyCommand zoom : {KeyCommand::Zoom1, KeyCommand::Zoom2, KeyCommand::Zoom3,
                            KeyCommand::Zoom4, KeyCommand::ZoomFit})
        zooms->addAction(keyActions_[zoom]);
    display_->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(display_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { contextMenu_->popup(display_->mapToGlobal(at)); });
    ApplyView();
}

QAction* MainWindow::KeyAction(KeyCommand command) const {
    const auto found = keyActions_.find(command);
    return found == keyActions_.end() ? nullptr : found->second;
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // The keypad's digits are the digits.
    const QKeySequence pressed(
        QKeyCombination(event->modifiers() & ~Qt::KeypadModifier, Qt::Key(event->key())));
    for (const KeyBinding& binding : KeyBindings()) {
        if (binding.keys.contains(pressed)) {
            OnKeyCommand(binding.command);
            event->accept();
            return;
        }
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::OnKeyCommand(KeyCommand command) {
    switch (command) {
    case KeyCommand::PlayOrStop:
        PlayOrStop();
        break;
    case KeyCommand::Zoom1:
    case KeyCommand::Zoom2:
    case KeyCommand::Zoom3:
    case KeyCommand::Zoom4:
        SetZoom(1 + static_cast<int>(command) - static_cast<int>(KeyCommand::Zoom1));
        break;
    case KeyCommand::ZoomFit:
        SetZoom(DisplayWidget::kFitZoom);
        break;
    case KeyCommand::TallPixels:
        SetTallPixels(!tallPixels_);
        break;
    case KeyCommand::FullScreen:
        SetFullScreen(!fullScreen_);
        break;
    case KeyCommand::LeaveFullScreen:
        SetFullScreen(false);
        break;
    case KeyCommand::Open:
        OnCommand(CM_OPEN);
        break;
    case KeyCommand::NextMovie:
        OpenNeighbour(1);
        break;
    case KeyCommand::PreviousMovie:
        OpenNeighbour(-1);
        break;
    case KeyCommand::Mute:
        SetOutputMuted(!OutputMuted());
        break;
    case KeyCommand::VolumeUp:
        ChangeVolume(kVolumeStep);
        break;
    case KeyCommand::VolumeDown:
        ChangeVolume(-kVolumeStep);
        break;
    }
    ApplyView();
}

void MainWindow::PlayOrStop() {
    // Stop while a movie plays; otherwise Play: go on after a stop, or play
    // the last movie again after its end.
    if (CurrentMovie() && !Paused)
        Stop();
    else
        Play();
}

void MainWindow::SetZoom(int zoom) {
    if (fullScreen_) {
        fullScreenZoom_ = zoom;
        return;
    }
    if (zoom == DisplayWidget::kFitZoom || zoom == zoom_)
        return; // fitting is for the full screen only
    zoom_ = std::clamp(zoom, 1, kMaxZoom);
    ApplyWindowSize();
}

void MainWindow::SetTallPixels(bool on) {
    tallPixels_ = on;
    if (!fullScreen_)
        ApplyWindowSize();
}

void MainWindow::SetFullScreen(bool on) {
    if (on == fullScreen_)
        return;
    fullScreen_ = on;
    if (on) {
        windowedGeometry_ = geometry();
        fullScreenZoom_ = DisplayWidget::kFitZoom;
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        menuBar()->hide();
        showFullScreen();
        // A desktop without a window manager ignores the request: cover the
        // screen ourselves (what a window manager does anyway).
        if (QScreen* shownOn = screen())
            setGeometry(shownOn->geometry());
    } else {
        showNormal();
        menuBar()->show();
        ApplyWindowSize();
        // Back where it was; its size follows the movie shown now.
        setGeometry(QRect(windowedGeometry_.topLeft(), size()));
    }
    display_->SetPointerAutoHide(on);
}

void MainWindow::OpenNeighbour(int step) {
    const std::string next = NeighbourMovie(MovieFileName, step);
    if (next.empty())
        return;
    MovieFileName = next;
    PostOpenMovie();
}

void MainWindow::ChangeVolume(int change) {
    SetOutputMuted(false);
    SetOutputVolume(OutputVolume() + change);
}

void MainWindow::ApplyView() {
    display_->SetView(fullScreen_ ? fullScreenZoom_ : zoom_, tallPixels_, fullScreen_);
    const int zoom = fullScreen_ ? fullScreenZoom_ : zoom_;
    for (auto [command, shown] : {std::pair{KeyCommand::Zoom1, 1}, std::pair{KeyCommand::Zoom2, 2},
                                  std::pair{KeyCommand::Zoom3, 3}, std::pair{KeyCommand::Zoom4, 4},
                                  std::pair{KeyCommand::ZoomFit, DisplayWidget::kFitZoom}})
        KeyAction(command)->setChecked(zoom == shown);
    KeyAction(KeyCommand::ZoomFit)->setEnabled(fullScreen_);
    KeyAction(KeyCommand::LeaveFullScreen)->setVisible(fullScreen_);
    KeyAction(KeyCommand::TallPixels)->setChecked(tallPixels_);
    KeyAction(KeyCommand::FullScreen)->setChecked(fullScreen_);
    KeyAction(KeyCommand::Mute)->setChecked(OutputMuted());
    for (const KeyBinding& binding : KeyBindings()) {
        if (binding.command == KeyCommand::Mute) {
            const QString text = QStringLiteral("%1 (volume %2 %)")
                                     .arg(QString::fromLatin1(binding.text))
                                     .arg(OutputVolume());
            KeyAction(KeyCommand::Mute)->setText(MenuText(binding, text));
        }
    }
}

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!DroppedFile(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void MainWindow::dropEvent(QDropEvent* event) {
    const QString path = DroppedFile(event->mimeData());
    if (path.isEmpty()) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // As File/Open with this file chosen.
    MovieFileName = path.toStdString();
    PostOpenMovie();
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
        if (!movie->IsOpen)
            reason += OpenFailure(MovieFileName);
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
    ShowMessageBox(MovieInfoText(*movie), "Movie Information", MessageIcon::None);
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
