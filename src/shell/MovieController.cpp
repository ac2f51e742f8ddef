#include "MovieController.h"

#include "ShellState.h"
#include "container/MovieErrors.h"
#include "container/MovieTiming.h"

#include <algorithm>
#include <iostream>
#include <utility>

namespace orvane {

MovieController::MovieController(Player& player, ControllerHost& host)
    : player_(player), host_(host), titleName_(kProgramTitle) {}

MovieController::~MovieController() {
    player_.SetEventListener(nullptr);
}

MovieController::LoadedMovie MovieController::LoadMovie(const std::string& path) {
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

void MovieController::RefuseMovie(const std::string& path, const std::string& reason) {
    std::cerr << "orvane: " << path << ": " << reason << '\n';
    host_.ShowMessage("Invalid VMD file", "Error", MessageIcon::Error, path + ":\n" + reason);
}

void MovieController::OpenFromCommandLine(const std::string& path) {
    movieFileName_ = path;
    if (movieFileName_.empty())
        return;
    openingCommandLine_ = true;
    host_.PostOpenMovie();
}

void MovieController::OpenChosen(const std::string& path) {
    movieFileName_ = path;
    host_.PostOpenMovie();
}

void MovieController::OpenChecked(const std::string& path) {
    // Opened from a key or a drop: the movie shown now stays until the new one
    // has loaded.
    LoadedMovie loaded = LoadMovie(path);
    if (!loaded.movie) {
        RefuseMovie(path, loaded.reason);
        return;
    }
    movieFileName_ = path;
    checkedMovie_ = std::move(loaded.movie);
    host_.PostOpenMovie();
}

void MovieController::OpenMovie() {
    const bool fromCommandLine = std::exchange(openingCommandLine_, false);
    LoadedMovie loaded;
    loaded.movie = std::move(checkedMovie_);
    // Any playback ends (and its movie is let go) before another one starts.
    EndPlayback();
    if (movieFileName_.empty())
        return;

    titleName_ = NamePart(movieFileName_);
    if (!loaded.movie || loaded.movie->Path() != movieFileName_)
        loaded = LoadMovie(movieFileName_);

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
        titleName_ = kProgramTitle;
        host_.SetTitle(titleName_);
        RefuseMovie(movieFileName_, loaded.reason);
        return;
    }

    if (movieFileName_ != openedPath_)
        ClearLoop();
    openedPath_ = movieFileName_;
    lastFrameCount_ = loaded.movie->GetFrameCount();
    lastFrameRate_ = MovieFrameRate(loaded.movie->Facts()).PerSecond();
    player_.DisplayResize = true;
    const std::int32_t at = std::exchange(reopenAt_, -1);
    player_.Paused = at >= 0;
    host_.SetTitle(titleName_ + (at >= 0 ? " [Stopped]" : " [Playing]"));
    const std::shared_ptr<TVMD> movie = std::move(loaded.movie);
    player_.SetCurrentMovie(movie);
    host_.MovieOpening(*movie, movieFileName_);
    // Each playback's events carry its number and the name it was opened
    // under, so that a late one is told apart from the playback now running.
    player_.SetEventListener(
        [this, playback = ++playback_, name = titleName_, &host = host_](const PlayerEvent& event) {
            host.Post([this, playback, name, event] { OnPlayerEvent(playback, name, event); });
        });
    player_.StartPlayThread();
    if (at >= 0)
        player_.RequestSeek(at);
}

void MovieController::ReopenAt(std::int32_t frame) {
    reopenAt_ = frame;
    OpenMovie();
}

void MovieController::EndPlayback() {
    // Also after a playback that ended by itself: its thread is joined here.
    player_.StopPlayback();
    player_.SetCurrentMovie(nullptr);
    // The playback's events still on their way change no title from now on.
    ++playback_;
}

void MovieController::FailOnReadError(const std::string& reason) {
    // A movie that cannot be read while it loads ends the program, after saying why.
    std::cerr << "orvane: " << movieFileName_ << ": " << reason << '\n';
    host_.ShowMessage("Can not read the movie file " + movieFileName_ + ":\n" + reason, "Error",
                      MessageIcon::Error);
    EndPlayback();
    host_.EndProgram(1);
}

void MovieController::OnPlayerEvent(std::uint64_t playback, const std::string& name,
                                    const PlayerEvent& event) {
    const bool current = playback == playback_;
    switch (event.kind) {
    case PlayerEvent::Kind::Ended:
        if (current) {
            host_.SetTitle(titleName_ + " [Stopped]");
            host_.MovieEnded();
        }
        return;
    case PlayerEvent::Kind::ReadFailed:
        if (current)
            host_.SetTitle(titleName_ + " [Stopped]");
        host_.ShowMessage("Could not read frame " + std::to_string(event.frame) + " of \"" + name +
                              "\": " + event.reason + ".\nPlayback stopped.",
                          "Error", MessageIcon::Error);
        return;
    case PlayerEvent::Kind::Stopped:
        host_.ShowMessage("Playback forced to die", "Uhoh", MessageIcon::None);
        return;
    }
}

void MovieController::Play() {
    // A local reference keeps the movie alive even if its playback ends meanwhile.
    const std::shared_ptr<TVMD> movie = player_.CurrentMovie();
    const bool endShownAgain =
        std::exchange(endShownAgain_, false) && FrameOnScreen() + 1 >= lastFrameCount_;
    if (movie && player_.Paused && !endShownAgain) {
        host_.SetTitle(titleName_ + " [Playing]");
        player_.Paused = false;
        return;
    }
    // Nothing plays, or the movie plays: open it again from its first frame.
    host_.PostOpenMovie();
}

void MovieController::Stop() {
    const std::shared_ptr<TVMD> movie = player_.CurrentMovie();
    if (!movie || player_.Paused)
        return;
    player_.Paused = true;
    host_.SetTitle(titleName_ + " [Stopped]");
}

void MovieController::PlayOrStop() {
    // Stop while a movie plays; otherwise Play: go on after a stop, or play
    // the last movie again after its end.
    if (player_.CurrentMovie() && !player_.Paused)
        Stop();
    else
        Play();
}

void MovieController::ShowAgainInNewMode() {
    if (player_.CurrentMovie() && player_.Playing.load()) {
        if (player_.Paused.load())
            player_.RequestSeek(FrameOnScreen());
    } else if (!openedPath_.empty() && movieFileName_ == openedPath_ && host_.PictureShown()) {
        ReopenAt(FrameOnScreen());
        endShownAgain_ = true;
    }
}

void MovieController::GoToFrame(std::int32_t frame) {
    if (player_.CurrentMovie() && player_.Playing.load()) {
        player_.RequestSeek(frame);
    } else if (!movieFileName_.empty() && lastFrameCount_ > 0) {
        // The movie has ended and been let go: open it again, paused there.
        ReopenAt(frame);
    }
}

std::int32_t MovieController::FrameOnScreen() const {
    const std::int32_t shown = player_.SeekTargetOrShownFrame();
    if (shown >= 0)
        return shown;
    // After the end the last frame stays on screen.
    return std::max(player_.CurrentFrame.load() - 1, 0);
}

std::optional<PlayPosition> MovieController::AfterEnd() const {
    if (movieFileName_.empty() || lastFrameCount_ <= 0 || !host_.PictureShown())
        return std::nullopt;
    return PlayPosition{FrameOnScreen(), lastFrameCount_, lastFrameRate_};
}

std::string MovieController::StepLoop() {
    // A, then B, then off.
    const std::int32_t at = FrameOnScreen();
    if (loop_.from < 0) {
        loop_.from = at;
        return "Loop from frame " + std::to_string(at);
    }
    if (loop_.to < 0) {
        loop_.to = at;
        if (loop_.to < loop_.from)
            std::swap(loop_.from, loop_.to);
        player_.SetLoop(loop_.from, loop_.to);
        return "Loop " + std::to_string(loop_.from) + " - " + std::to_string(loop_.to);
    }
    ClearLoop();
    return "Loop off";
}

void MovieController::ClearLoop() {
    loop_ = {};
    player_.SetLoop(-1, -1);
}

} // namespace orvane
