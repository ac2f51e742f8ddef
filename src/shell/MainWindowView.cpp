// The main window's additions to the menu's commands: the keys and the
// picture's context menu, zoom, 4:3 pixels, full screen, the folder's
// movies, the volume, and files dropped on the window.
#include "MainWindow.h"

#include "ChooseMovieFile.h"
#include "Commands.h"
#include "DisplayWidget.h"
#include "MovieFolder.h"
#include "PositionOverlay.h"
#include "ShellState.h"
#include "SubtitleOverlay.h"
#include "engine/Player.h"
#include "images/MovieSources.h"
#include "platform/OutputLevel.h"

#include <QAction>
#include <QActionGroup>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace orvane {
namespace {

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
    // A movie, or a folder or disc image to show as a library.
    return QFileInfo(path).isFile() || QFileInfo(path).isDir() ? path : QString();
}

// A context menu entry: its text, then its key in the shortcut column.
QString MenuText(const KeyBinding& binding, const QString& text) {
    if (binding.keys.isEmpty())
        return text;
    return text + QLatin1Char('\t') + binding.keys.first().toString(QKeySequence::NativeText);
}

} // namespace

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
        controller_.PlayOrStop();
        break;
    case KeyCommand::Zoom1:
    case KeyCommand::Zoom2:
    case KeyCommand::Zoom3:
    case KeyCommand::Zoom4:
        SetZoom(1 + static_cast<int>(command) - static_cast<int>(KeyCommand::Zoom1));
        break;
    case KeyCommand::ZoomFit:
        // Fill on, or off again: back to the largest whole zoom that fits.
        if (fill_) {
            fill_ = false;
            if (fullScreen_)
                fullScreenZoom_ = DisplayWidget::kFitZoom;
        } else {
            SetZoom(DisplayWidget::kFitZoom);
        }
        break;
    case KeyCommand::TallPixels:
        SetTallPixels(!tallPixels_);
        break;
    case KeyCommand::FullScreen:
        SetFullScreen(!fullScreen_);
        break;
    case KeyCommand::LeaveFullScreen:
        // In a window, Esc goes from a movie of the library back to it.
        if (!fullScreen_ && library_ != nullptr && !LibraryShown())
            ShowLibrary();
        SetFullScreen(false);
        break;
    case KeyCommand::Open: {
        // As File/Open, but a file that is no movie leaves the one shown now.
        const std::string path = ChooseMovieFile(this, controller_.MovieFileName());
        if (!path.empty())
            controller_.OpenChecked(path);
        break;
    }
    case KeyCommand::NextMovie:
        OpenNeighbour(1);
        break;
    case KeyCommand::PreviousMovie:
        OpenNeighbour(-1);
        break;
    case KeyCommand::Mute:
        player_.Level().SetMuted(!player_.Level().Muted());
        break;
    case KeyCommand::VolumeUp:
        ChangeVolume(kVolumeStep);
        break;
    case KeyCommand::VolumeDown:
        ChangeVolume(-kVolumeStep);
        break;
    case KeyCommand::SaveFrame:
        SaveFrame(false);
        break;
    case KeyCommand::SaveShownFrame:
        SaveFrame(true);
        break;
    case KeyCommand::CopyShownFrame:
        CopyShownFrame();
        break;
    case KeyCommand::GoTo:
        AskGoTo();
        break;
    case KeyCommand::LoopAB:
        StepLoop();
        break;
    case KeyCommand::DataRate:
        ToggleDataRate();
        break;
    case KeyCommand::LoadSubtitles:
        ChooseSubtitles();
        break;
    case KeyCommand::Subtitles:
        subtitles_->SetOn(!subtitles_->On());
        break;
    }
    ApplyView();
    NoteChange(command);
}

void MainWindow::NoteChange(KeyCommand command) {
    // A short word on the picture for the changes that show nothing else.
    QString note;
    switch (command) {
    case KeyCommand::Mute:
    case KeyCommand::VolumeUp:
    case KeyCommand::VolumeDown:
        note = player_.Level().Muted()
                   ? QStringLiteral("Muted")
                   : QStringLiteral("Volume %1 %").arg(player_.Level().Volume());
        break;
    case KeyCommand::Zoom1:
    case KeyCommand::Zoom2:
    case KeyCommand::Zoom3:
    case KeyCommand::Zoom4:
        note = QStringLiteral("Zoom %1x").arg(fullScreen_ ? fullScreenZoom_ : zoom_);
        break;
    case KeyCommand::ZoomFit:
        note = fill_ ? QStringLiteral("Fill") : QStringLiteral("Whole zoom");
        break;
    case KeyCommand::TallPixels:
        note = tallPixels_ ? QStringLiteral("4:3 pixels") : QStringLiteral("Square pixels");
        break;
    default:
        return;
    }
    overlay_->ShowNote(note);
}

void MainWindow::SetZoom(int zoom) {
    // 0 fills the window or the screen; 1-4 give exact blocks (and the
    // window its exact size again).
    fill_ = zoom == DisplayWidget::kFitZoom;
    if (fullScreen_) {
        fullScreenZoom_ = zoom;
        return;
    }
    if (fill_)
        return;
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
        menuBar()->hide();
        showFullScreen();
        // A desktop without a window manager ignores the request: cover the
        // screen ourselves (what a window manager does anyway).
        if (QScreen* shownOn = screen())
            setGeometry(shownOn->geometry());
    } else {
        showNormal();
        menuBar()->show();
        // Back where it was, at the size it had.
        setGeometry(windowedGeometry_);
    }
    display_->SetPointerAutoHide(on);
}

void MainWindow::OpenNeighbour(int step) {
    if (OpenLibraryNeighbour(step))
        return;
    const std::string next = NeighbourMovie(controller_.MovieFileName(), step);
    if (next.empty())
        return;
    controller_.OpenChecked(next);
}

void MainWindow::ChangeVolume(int change) {
    player_.Level().SetMuted(false);
    player_.Level().SetVolume(player_.Level().Volume() + change);
}

void MainWindow::ApplyView() {
    // In the window the picture takes the largest whole zoom that fits: the
    // zoom asked for once the window has its size.
    display_->SetView(fullScreen_ ? fullScreenZoom_ : DisplayWidget::kFitZoom, tallPixels_, true,
                      fill_);
    const int zoom = fill_ ? DisplayWidget::kFitZoom : fullScreen_ ? fullScreenZoom_ : zoom_;
    for (auto [command, shown] : {std::pair{KeyCommand::Zoom1, 1}, std::pair{KeyCommand::Zoom2, 2},
                                  std::pair{KeyCommand::Zoom3, 3}, std::pair{KeyCommand::Zoom4, 4},
                                  std::pair{KeyCommand::ZoomFit, DisplayWidget::kFitZoom}})
        KeyAction(command)->setChecked(zoom == shown && (command != KeyCommand::ZoomFit || fill_));
    KeyAction(KeyCommand::LeaveFullScreen)->setVisible(fullScreen_);
    KeyAction(KeyCommand::TallPixels)->setChecked(tallPixels_);
    KeyAction(KeyCommand::FullScreen)->setChecked(fullScreen_);
    KeyAction(KeyCommand::Mute)->setChecked(player_.Level().Muted());
    KeyAction(KeyCommand::Subtitles)->setChecked(subtitles_->On());
    for (const KeyBinding& binding : KeyBindings()) {
        if (binding.command == KeyCommand::Mute) {
            const QString text = QStringLiteral("%1 (volume %2 %)")
                                     .arg(QString::fromLatin1(binding.text))
                                     .arg(player_.Level().Volume());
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
    const std::string name = QFile::encodeName(path).toStdString();
    const images::SourceKind kind = images::KindOfSource(name);
    if (kind == images::SourceKind::Folder || kind == images::SourceKind::Image) {
        OpenLibrary(name);
        return;
    }
    // As File/Open with this file chosen, once it has loaded.
    controller_.OpenChecked(name);
}

} // namespace orvane
