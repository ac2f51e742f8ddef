// The main window's library: a folder, disc image or archive opened from the
// command line, a drop or the context menu shows its movies in the window in
// place of the picture; a movie chosen there plays in the picture's place.
#include "MainWindow.h"

#include "DisplayWidget.h"
#include "LibraryView.h"
#include "ShellState.h"
#include "images/MovieSources.h"

#include <QAction>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QScreen>
#include <QStackedWidget>

#include <algorithm>
#include <iostream>

namespace orvane {
namespace {

// Chooses a folder, as a folder dialog does, or a file (a disc image or an
// archive), which a folder dialog would not take.
class FolderOrDiscDialog final : public QFileDialog {
  public:
    explicit FolderOrDiscDialog(QWidget* parent)
        : QFileDialog(parent, QStringLiteral("Open folder or disc")) {
        setFileMode(QFileDialog::Directory);
        setOption(QFileDialog::DontUseNativeDialog);
        setNameFilter(QStringLiteral("Folders, disc images and archives (*)"));
    }

    void accept() override {
        const QStringList chosen = selectedFiles();
        if (chosen.size() == 1 && QFileInfo(chosen.first()).isFile()) {
            QDialog::accept();
            return;
        }
        QFileDialog::accept();
    }
};

} // namespace

void MainWindow::CreateLibraryActions() {
    contextMenu_->addSeparator();
    openLibraryAction_ = contextMenu_->addAction(QStringLiteral("Open folder or disc…"));
    connect(openLibraryAction_, &QAction::triggered, this, [this] { ChooseLibrary(); });
    playAllAction_ = contextMenu_->addAction(QStringLiteral("Play all"));
    playAllAction_->setVisible(false);
    connect(playAllAction_, &QAction::triggered, this, [this] { PlayAll(); });
}

void MainWindow::OpenLibraryFromCommandLine(const std::string& path) {
    const images::SourceKind kind =
        path.empty() ? images::SourceKind::Other : images::KindOfSource(path);
    if (kind != images::SourceKind::Folder && kind != images::SourceKind::Image) {
        controller_.OpenFromCommandLine(path);
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, path] { ShowLibraryOf(path, true); }, Qt::QueuedConnection);
}

void MainWindow::OpenLibrary(const std::string& path) {
    ShowLibraryOf(path, false);
}

bool MainWindow::ShowLibraryOf(const std::string& path, bool fromCommandLine) {
    if (library_ == nullptr) {
        library_ = new LibraryView;
        pages_->addWidget(library_);
        library_->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(library_, &QWidget::customContextMenuRequested, this,
                [this](const QPoint& at) { contextMenu_->popup(library_->mapToGlobal(at)); });
        connect(library_, &LibraryView::PlayRequested, this, [this](const QString& name) {
            playingAll_ = false;
            PlayFromLibrary(QFile::encodeName(name).toStdString());
        });
        connect(library_, &LibraryView::PlayAllRequested, this, [this] { PlayAll(); });
    }
    const Result<> opened = library_->Open(path);
    if (!opened) {
        std::cerr << "orvane: " << opened.Error().Message() << '\n';
        boxes_.Show(opened.Error().Message(), "Error", MessageIcon::Error);
        if (fromCommandLine)
            EndProgram(1);
        return false;
    }
    ShowLibrary();
    return true;
}

bool MainWindow::LibraryShown() const {
    return library_ != nullptr && pages_->currentWidget() == library_;
}

void MainWindow::ShowLibrary() {
    if (library_ == nullptr || library_->Source().empty())
        return;
    playingAll_ = false;
    // The movie ends; the library comes back with it chosen.
    controller_.EndPlayback();
    library_->Choose(controller_.OpenedPath());
    pages_->setCurrentWidget(library_);
    playAllAction_->setVisible(true);
    SetTitle(NamePart(library_->Source()) + " - " + kProgramTitle);
    if (!fullScreen_ && !isMaximized()) {
        resize(librarySize_.expandedTo(size()));
        KeepOnScreen();
    }
    library_->setFocus();
}

void MainWindow::KeepOnScreen() {
    // A window grown for the library keeps its corner: moved back, and cut to
    // the screen's free area, so that no part of the grid lies off the screen.
    const QScreen* shown = screen();
    if (shown == nullptr)
        return;
    const QRect free = shown->availableGeometry();
    const QSize frameExtra = frameGeometry().size() - size();
    resize(size().boundedTo(free.size() - frameExtra));
    QRect frame(pos(), size() + frameExtra);
    frame.moveRight(std::min(frame.right(), free.right()));
    frame.moveBottom(std::min(frame.bottom(), free.bottom()));
    frame.moveLeft(std::max(frame.left(), free.left()));
    frame.moveTop(std::max(frame.top(), free.top()));
    if (frame.topLeft() != pos())
        move(frame.topLeft());
}

void MainWindow::PlayFromLibrary(const std::string& name) {
    if (LibraryShown() && !fullScreen_)
        librarySize_ = size();
    pages_->setCurrentWidget(display_);
    display_->setFocus();
    // The window takes the movie's size again when its first frame shows.
    controller_.OpenChosen(name);
}

void MainWindow::PlayAll() {
    if (library_ == nullptr)
        return;
    const std::vector<std::string> names = library_->ShownNames();
    if (names.empty())
        return;
    PlayFromLibrary(names.front());
    playingAll_ = true;
}

void MainWindow::MovieEnded() {
    if (!playingAll_ || library_ == nullptr)
        return;
    const std::vector<std::string> names = library_->ShownNames();
    const auto at = std::find(names.begin(), names.end(), controller_.OpenedPath());
    if (at == names.end() || at + 1 == names.end()) {
        playingAll_ = false; // the last one stays on screen
        return;
    }
    PlayFromLibrary(*(at + 1));
}

bool MainWindow::OpenLibraryNeighbour(int step) {
    if (library_ == nullptr || library_->Source().empty() || LibraryShown())
        return false;
    const std::vector<std::string> names = library_->ShownNames();
    const auto at = std::find(names.begin(), names.end(), controller_.OpenedPath());
    if (at == names.end())
        return false; // a movie from elsewhere: its folder's neighbours
    const auto count = static_cast<std::ptrdiff_t>(names.size());
    const std::ptrdiff_t next = ((at - names.begin()) + step + count) % count;
    PlayFromLibrary(names[static_cast<std::size_t>(next)]);
    return true;
}

void MainWindow::ChooseLibrary() {
    FolderOrDiscDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    OpenLibrary(QFile::encodeName(dialog.selectedFiles().first()).toStdString());
}

} // namespace orvane
