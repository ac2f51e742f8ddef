// The main window's commands on the frame shown: save it (as the movie holds
// it, or as shown), copy it, go to a frame or a time, and the A-B loop.
#include "MainWindow.h"

#include "DataRate.h"
#include "DisplayWidget.h"
#include "FrameImage.h"
#include "PositionOverlay.h"
#include "ShellState.h"
#include "container/MovieTiming.h"
#include "engine/Player.h"
#include "platform/MessageBox.h"

#include <QClipboard>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QScreen>

#include <algorithm>
#include <utility>

namespace orvane {
namespace {
constexpr int kFollowMs = 100;
}

std::int32_t MainWindow::FrameOnScreen() const {
    return controller_.FrameOnScreen();
}

void MainWindow::SaveFrame(bool asShown) {
    if (display_->Shown().isNull() || controller_.MovieFileName().empty())
        return;
    // Taken now: the movie plays on while the dialog is open. The exact frame
    // is the picture the window was handed, not its rows as laid out for a
    // mode (which a mode chosen meanwhile may not have reached yet).
    const QImage image = asShown ? display_->PictureAsShown() : display_->MovieFrame();
    const QString path = QFileDialog::getSaveFileName(
        this, asShown ? QStringLiteral("Save frame as shown") : QStringLiteral("Save frame"),
        FrameFileName(controller_.MovieFileName(), FrameOnScreen(), asShown),
        QStringLiteral("PNG image (*.png)"));
    if (path.isEmpty())
        return;
    if (const auto saved = SavePng(image, path); !saved)
        boxes_.Show("Can not save the frame", "Error", MessageIcon::Error, saved.Error().Message());
}

void MainWindow::CopyShownFrame() {
    const QImage image = display_->PictureAsShown();
    if (image.isNull())
        return;
    QGuiApplication::clipboard()->setImage(image);
    overlay_->ShowNote(QStringLiteral("Frame copied"));
}

void MainWindow::AskGoTo() {
    if (controller_.MovieFileName().empty() || display_->Shown().isNull())
        return;
    const std::int32_t total = controller_.LastFrameCount();
    const QString typed = QInputDialog::getText(
        this, QStringLiteral("Go to"),
        QStringLiteral("Frame (0 to %1) or time (m:ss.t):").arg(std::max(total - 1, 0)));
    if (typed.trimmed().isEmpty())
        return;
    const auto frame = ParsePosition(typed, controller_.LastFrameRate(), total);
    if (!frame) {
        boxes_.Show("Not a frame number or a time: " + typed.toStdString(), "Go to",
                    MessageIcon::Error);
        return;
    }
    GoToFrame(*frame);
}

void MainWindow::GoToFrame(std::int32_t frame) {
    controller_.GoToFrame(frame);
    overlay_->Poke();
}

void MainWindow::StepLoop() {
    // The note says what changed; the bar shows the loop's ends.
    overlay_->ShowNote(QString::fromStdString(controller_.StepLoop()));
}

void MainWindow::ToggleDataRate() {
    if (dataRate_ != nullptr && dataRate_->isVisible()) {
        dataRate_->close();
        return;
    }
    std::shared_ptr<TVMD> movie = player_.CurrentMovie();
    std::string failed;
    const std::string& opened = controller_.OpenedPath();
    if (!movie && !opened.empty()) {
        // After the end: the tables are read again from the file.
        MovieController::LoadedMovie loaded = MovieController::LoadMovie(opened);
        movie = loaded.movie;
        failed = loaded.reason;
    }
    if (!movie) {
        if (!failed.empty())
            controller_.RefuseMovie(opened, failed);
        return;
    }
    if (dataRate_ == nullptr) {
        dataRate_ = new DataRateWindow(this);
        dataRate_->SetGoTo([this](std::int32_t frame) { GoToFrame(frame); });
        connect(&dataRateFollow_, &QTimer::timeout, this, [this] {
            if (dataRate_->isVisible())
                dataRate_->Graph()->SetCurrentFrame(FrameOnScreen());
        });
    }
    dataRate_->ShowMovie(*movie, QString::fromStdString(NamePart(movie->Path())));
    dataRatePath_ = movie->Path();
    if (!dataRate_->isVisible()) {
        // Beside the player, on its right.
        dataRate_->resize(dataRate_->sizeHint());
        QPoint at = frameGeometry().topRight() + QPoint(8, 0);
        if (const QScreen* shownOn = screen()) {
            // Kept on the screen, over the player when it has no room beside it.
            const QRect free = shownOn->availableGeometry();
            at.setX(std::clamp(at.x(), free.left(),
                               std::max(free.left(), free.right() - dataRate_->width())));
            at.setY(std::clamp(at.y(), free.top(),
                               std::max(free.top(), free.bottom() - dataRate_->height())));
        }
        dataRate_->move(at);
    }
    dataRate_->show();
    dataRate_->raise();
    dataRateFollow_.start(kFollowMs);
}

} // namespace orvane
