// The main window's subtitles: the file beside a movie, "Load subtitles...",
// and what is said when a file cannot be used.
#include "MainWindow.h"

#include "ShellState.h"
#include "SubtitleOverlay.h"
#include "engine/Player.h"
#include "platform/MessageBox.h"
#include "subtitles/SubtitleTrack.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

namespace orvane {

namespace {

// Said once the window's event loop runs again, so that the movie is
// already playing while the box shows.
void SayLater(QObject* owner, MessageBoxes& boxes, const std::string& error) {
    QTimer::singleShot(0, owner,
                       [&boxes, error] { boxes.Show(error, "Subtitles", MessageIcon::Error); });
}

} // namespace

bool MainWindow::LoadSubtitles(const std::string& path) {
    auto loaded = subtitles::SubtitleTrack::Load(path);
    if (!loaded) {
        SayLater(this, boxes_, loaded.Error().Message());
        return false;
    }
    // Checked against the movie's own picture: the limits grow with the
    // picture, so a file within them stays within them at any zoom.
    if (const auto movie = player_.CurrentMovie()) {
        const auto within =
            (*loaded)->CheckLimits(movie->Facts().MovieWidth, movie->Facts().MovieHeight);
        if (!within) {
            SayLater(this, boxes_, within.Error().Message());
            return false;
        }
    }
    subtitles_->SetTrack(std::move(*loaded), controller_.MovieFileName());
    return true;
}

void MainWindow::SubtitlesForMovie(const std::string& moviePath) {
    if (subtitles_->HasTrack() && subtitles_->TrackMovie() == moviePath)
        return;
    subtitles_->ClearTrack();
    const std::string beside = subtitles::FindSubtitlesBeside(moviePath);
    if (!beside.empty())
        LoadSubtitles(beside);
}

void MainWindow::ChooseSubtitles() {
    const std::string& movie = controller_.MovieFileName();
    const QString folder =
        movie.empty() ? QString() : QFileInfo(QFile::decodeName(movie.c_str())).absolutePath();
    const QString path = QFileDialog::getOpenFileName(
        this, "Load subtitles", folder,
        "Subtitles (*.srt *.ass *.ssa *.SRT *.ASS *.SSA);;All files (*)");
    if (!path.isEmpty())
        LoadSubtitles(QFile::encodeName(path).toStdString());
}

} // namespace orvane
