// The one owner of what the window plays: the path to open next, the movie
// opened last (its frames and rate, which outlive its playback), the title's
// movie name, the A-B loop, and the steps between them: open (checked first
// or not), open again paused at a frame, Play and Stop, the end of the
// movie, going to a frame. It words what the user sees of these (titles,
// boxes, notes) and tells the engine what to do through the Player.
//
// Plain C++ without widgets, so that it is tested without a window: what it
// needs of the window goes through ControllerHost. Everything here runs on the
// window's thread; the playback's events reach it through the host's Post.
#pragma once

#include "container/TVMD.h"
#include "engine/Player.h"
#include "platform/MessageBox.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace orvane {

// Where the movie stands: frame `frame` (from 0) of `total`, at `fps`.
struct PlayPosition {
    std::int32_t frame = 0;
    std::int32_t total = 0;
    double fps = 10.0;
};

// What the controller needs of the window.
class ControllerHost {
  public:
    virtual ~ControllerHost() = default;
    // The window's title.
    virtual void SetTitle(const std::string& text) = 0;
    // Asks for OpenMovie once the window's event loop runs again.
    virtual void PostOpenMovie() = 0;
    // Runs `step` on the window's thread: at once when called there, later
    // otherwise (any thread; never waits).
    virtual void Post(std::function<void()> step) = 0;
    virtual void ShowMessage(const std::string& text, const std::string& caption, MessageIcon icon,
                             const std::string& details = {}) = 0;
    virtual void EndProgram(int exitCode) = 0;
    // True while a frame is on screen (one stays after the movie's end).
    virtual bool PictureShown() const = 0;
    // `movie`, now the player's current movie, is about to play from `path`
    // (its subtitles, the data-rate graph).
    virtual void MovieOpening(const TVMD& movie, const std::string& path) = 0;
    // The movie playing now ran to its end (the library's "Play all" goes on).
    virtual void MovieEnded() {}
};

class MovieController {
  public:
    MovieController(Player& player, ControllerHost& host);
    ~MovieController();
    MovieController(const MovieController&) = delete;
    MovieController& operator=(const MovieController&) = delete;

    // A movie whose header has loaded, or the reason it has not: no movie, or
    // a file that cannot be read (readError).
    struct LoadedMovie {
        std::shared_ptr<TVMD> movie;
        std::string reason;
        bool readError = false;
    };
    static LoadedMovie LoadMovie(const std::string& path);

    // The path of the movie to open next: from the command line, File/Open, a
    // dropped file or a neighbour.
    const std::string& MovieFileName() const { return movieFileName_; }
    void SetMovieFileName(std::string path) { movieFileName_ = std::move(path); }
    // The title's movie name: the program's name until a movie opens, then
    // the name part of the movie opened last.
    const std::string& TitleName() const { return titleName_; }

    // The movie named on the command line: opened once the event loop runs;
    // one that cannot be read ends the program (exit code 1).
    void OpenFromCommandLine(const std::string& path);
    // File/Open: the chosen path opens, whatever it turns out to be.
    void OpenChosen(const std::string& path);
    // Keys and drops: `path` opens only once its header has loaded;
    // otherwise the box says why and what is shown now stays.
    void OpenChecked(const std::string& path);
    // The movie to open next, as WM_OPENMOVIE asks: any playback ends first.
    void OpenMovie();
    // Opens the last movie again, paused at `frame`.
    void ReopenAt(std::int32_t frame);
    // Ends any playback and lets go of its movie.
    void EndPlayback();

    // Play: goes on after a stop; otherwise (nothing plays, the movie plays,
    // or its end is shown again) opens the movie afresh from its start.
    void Play();
    // Stop (a pause) while a movie plays.
    void Stop();
    // Space: Stop while a movie plays, Play otherwise.
    void PlayOrStop();
    // The display mode changed: paused, or after the end, the frame on screen
    // is shown again in the new mode at once.
    void ShowAgainInNewMode();

    // Goes to `frame`: a seek while the movie plays or is paused; after its
    // end, the movie opened again and paused there.
    void GoToFrame(std::int32_t frame);
    // The frame on screen (the one asked for when a seek is on its way; the
    // last one after the end).
    std::int32_t FrameOnScreen() const;
    // Where the movie stands after its end (none before a movie was shown).
    std::optional<PlayPosition> AfterEnd() const;

    // L: the loop's start at the frame on screen, then its end, then off.
    // Returns the note that says so.
    std::string StepLoop();
    void ClearLoop();
    LoopRange Loop() const { return loop_; }

    // The last movie opened: its path, frames and rate (0 frames before any).
    const std::string& OpenedPath() const { return openedPath_; }
    std::int32_t LastFrameCount() const { return lastFrameCount_; }
    double LastFrameRate() const { return lastFrameRate_; }

    // The box for a file that is no movie, the reason as its details.
    void RefuseMovie(const std::string& path, const std::string& reason);

  private:
    void FailOnReadError(const std::string& reason);
    void OnPlayerEvent(std::uint64_t playback, const std::string& name, const PlayerEvent& event);

    Player& player_;
    ControllerHost& host_;
    std::string movieFileName_;
    std::string titleName_;
    // The next open is the one the command line asked for: a read error ends
    // the program then, and only then.
    bool openingCommandLine_ = false;
    // A movie OpenChecked has loaded, waiting for its OpenMovie.
    std::shared_ptr<TVMD> checkedMovie_;
    // The next open shows this frame, paused (-1: plays from the start).
    std::int32_t reopenAt_ = -1;
    // The movie had ended and was opened again only to show its last frame in
    // another display mode: Play starts it again, as after the end.
    bool endShownAgain_ = false;
    std::string openedPath_;
    std::int32_t lastFrameCount_ = 0;
    double lastFrameRate_ = 10.0;
    LoopRange loop_;
    // Counts the playbacks started and ended: an event of a playback that is
    // no longer the current one changes no title.
    std::uint64_t playback_ = 0;
};

} // namespace orvane
