// Player: the one owner of a playback session. It holds the current movie,
// the display surface, the flags the window's thread and the playback thread
// share, the seek requests, the background snapshot builder and the sound
// level, and it starts and stops every thread it uses. `main` creates one and
// hands it to the shell; Shutdown (or the destructor) ends what still runs.
//
// Who calls what, from which thread:
//   window's thread   everything here: set-up (SetMainWindow,
//                     SetWaveDeviceFactory, SetEventListener), the movie
//                     (PlayMovie, SetCurrentMovie, CurrentMovie), the playback
//                     (StartPlayThread, StopPlayback, RequestSeek, Paused and
//                     the display flags), the queries, Shutdown.
//   any thread        the flags and CurrentFrame / ShownFrame (atomics),
//                     CurrentMovie, RequestSeek,
//                     SeekTargetOrShownFrame, SetLoop, CurrentLoop,
//                     Level(). A movie's facts
//                     (TVMD::Facts) may be read from any thread; its decoding
//                     state belongs to the playback thread while one runs.
//   playback thread   runs inside the player (PlayThread.cpp); it reaches the
//                     window, the surface and these members only while its
//                     session has not been given up, so a thread that had to
//                     be abandoned never touches a later playback.
//
// A playback: PlayMovie(movie) stops whatever plays, makes `movie` current and
// starts the thread, which decodes frame after frame, shows each one and
// paces them by the sound device, until the frames run out, a stop, or a read
// error; the listener hears of an end by itself (PlayerEvent). Paused holds it (Stop in the menu);
// RequestSeek moves it to a frame (the latest request wins, and one that comes while a seek decodes
// ends that seek between two frames). StopPlayback ends it and waits for the thread.
#pragma once

#include "container/TVMD.h"
#include "engine/DisplaySurface.h"
#include "platform/DisplayWindow.h"
#include "platform/OutputLevel.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orvane {

class WaveDevice;
class SnapshotBuilder;
class SnapshotIndex;
struct PlaySession;

// Where sound goes: the shell installs a factory for the real device; without
// one (or when it returns null) every movie plays without sound.
using WaveDeviceFactory = std::function<std::unique_ptr<WaveDevice>()>;

// The flags both threads read and write without a lock. They live apart from
// the player, shared with each playback thread, so that a thread given up on
// can still read them after the player is gone.
struct PlayerFlags {
    std::atomic<bool> Playing{false};
    std::atomic<bool> Paused{false};
    std::atomic<bool> InterlacedMode{false};
    std::atomic<bool> DoubleHeightMode{false};
    std::atomic<bool> DisplayResize{false};
    // The frame being played (the next to show) and the frame shown last (-1: none).
    std::atomic<std::int32_t> CurrentFrame{0};
    std::atomic<std::int32_t> ShownFrame{-1};
    // The A-B loop's two ends in one word (see Player::SetLoop); -1: none.
    std::atomic<std::int64_t> loopRange{-1};
};

// The display mode the flags choose, for the next frame shown. Both set does
// not happen (the menu clears one when it sets the other); Double height wins
// if it ever does.
inline DisplayMode DisplayModeOf(const PlayerFlags& flags) {
    if (flags.DoubleHeightMode)
        return DisplayMode::DoubleHeight;
    return flags.InterlacedMode ? DisplayMode::Interlaced : DisplayMode::Normal;
}

// How a playback ended when it was not stopped, or that a stop had to give
// its thread up. The engine only reports; the shell words it (titles, boxes).
struct PlayerEvent {
    enum class Kind {
        Ended,      // the frames ran out
        ReadFailed, // `frame` could not be read, for `reason`
        Stopped,    // StopPlayback waited in vain and gave the thread up
    };
    Kind kind = Kind::Ended;
    std::int32_t frame = -1;
    std::string reason;
};

// Called by the playback thread for Ended and ReadFailed (while its session
// still counts, so the listener's owner is alive), and by StopPlayback's
// caller for Stopped. It must return at once: hand the event over, never wait.
using PlayerEventListener = std::function<void(const PlayerEvent&)>;

// An A-B loop's ends; both -1: no loop.
struct LoopRange {
    std::int32_t from = -1;
    std::int32_t to = -1;
};

class Player {
    std::shared_ptr<PlayerFlags> flags_ = std::make_shared<PlayerFlags>();

  public:
    Player();
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // --- The shared flags, by the names the player has always used. ---
    std::atomic<bool>& Playing = flags_->Playing;
    std::atomic<bool>& Paused = flags_->Paused;
    std::atomic<bool>& InterlacedMode = flags_->InterlacedMode;
    std::atomic<bool>& DoubleHeightMode = flags_->DoubleHeightMode;
    std::atomic<bool>& DisplayResize = flags_->DisplayResize;
    std::atomic<std::int32_t>& CurrentFrame = flags_->CurrentFrame;
    std::atomic<std::int32_t>& ShownFrame = flags_->ShownFrame;

    // --- Set-up. ---
    // The window frames are shown in (null: none).
    void SetMainWindow(DisplayWindow* window);
    DisplayWindow* GetMainWindow() const;
    void SetWaveDeviceFactory(WaveDeviceFactory factory);
    // Who hears of a playback's end (null: nobody); taken by each playback
    // when it starts.
    void SetEventListener(PlayerEventListener listener);
    // The sound's volume and mute, applied to whatever device plays.
    OutputLevel& Level() { return *level_; }
    // The same, for a sound device to hold while it plays.
    std::shared_ptr<const OutputLevel> LevelForDevice() const { return level_; }

    // --- The movie and its playback. ---
    // The current movie, or null. The shared pointer keeps it alive for the
    // caller while the playback thread lets go of it at its end.
    std::shared_ptr<TVMD> CurrentMovie() const;
    void SetCurrentMovie(std::shared_ptr<TVMD> movie);
    // Replaces whatever plays: stops it, makes `movie` (loaded) current and
    // plays it from its first frame, not paused, on a new surface.
    void PlayMovie(std::shared_ptr<TVMD> movie);
    // Starts the playback thread for CurrentMovie(); a playback still running
    // (or ended and not yet reaped) is stopped first.
    void StartPlayThread();
    // Ends the playback: asks the thread to stop, waits for it (also for one
    // that has not begun to play yet), ends it by force after 20 seconds
    // (the listener hears Stopped), stops the snapshot builder and
    // frees the display surface. The movie stays current.
    void StopPlayback();
    // True while a playback thread exists (started and not yet ended).
    bool PlayThreadRunning() const;
    // Asks the running playback to go to `frame` (clamped to the movie's
    // frames); a later request replaces one not yet taken, and ends a seek
    // still decoding. Nothing happens when no playback runs.
    void RequestSeek(std::int32_t frame);
    // The frame a pending request goes to, else the frame shown (-1 with
    // neither): where the next step starts from.
    std::int32_t SeekTargetOrShownFrame() const;
    // An A-B loop: once frame `to` has had its time, playback goes on from
    // frame `from` with the same seek a request makes (the sound exact from
    // there). Both -1: no loop. Any thread; it stays until it is cleared.
    void SetLoop(std::int32_t from, std::int32_t to);
    LoopRange CurrentLoop() const;

    // The last step: ends every thread the player started. The playback
    // thread is given up at once (it touches nothing shared from then on),
    // asked to stop and given a second to finish; the snapshot builder is
    // stopped and joined. The player can play again afterwards.
    void Shutdown();

    // --- For tests and diagnostics. ---
    // How long StopPlayback waits before it ends the thread by force.
    void SetForcedEndTimeout(std::chrono::milliseconds timeout);
    // Waits until the playback thread has ended by itself; true when it has
    // (or none was started). StopPlayback still reaps the ended thread.
    bool WaitForPlayThreadEnd(std::chrono::milliseconds timeout) const;
    // Slot hand-overs the last playback did not queue because the device
    // still held that slot's buffer.
    std::int32_t LastDroppedSlices() const;
    // The snapshots of `movie`, made on first use and kept while it stays the
    // movie asked for.
    std::shared_ptr<SnapshotIndex> SnapshotsFor(const std::shared_ptr<TVMD>& movie);
    // Waits until the background snapshot pass has ended; true when it has.
    bool WaitForSnapshotBuilder(std::chrono::milliseconds timeout) const;

  private:
    friend struct PlaySession;
    std::shared_ptr<PlaySession> CurrentSession() const;
    // The playback thread and its session, taken out of their slots: the
    // caller ends them.
    struct TakenSession {
        std::thread thread;
        std::shared_ptr<PlaySession> session;
    };
    TakenSession TakeSession();

    mutable std::mutex stateLock_; // the movie, the factory, the listener
    std::shared_ptr<TVMD> movie_;
    WaveDeviceFactory waveDeviceFactory_;
    PlayerEventListener listener_;
    std::atomic<DisplayWindow*> mainWindow_{nullptr};
    std::shared_ptr<OutputLevel> level_ = std::make_shared<OutputLevel>();

    // The display surface: used by the playback thread under its session's
    // lock, freed by StopPlayback once that thread has ended or been given up.
    DisplaySurface Display;

    mutable std::mutex slotLock_; // the thread and its session
    std::thread playThread_;
    std::shared_ptr<PlaySession> session_;

    std::unique_ptr<SnapshotBuilder> builder_;
    std::atomic<std::int64_t> forcedEndTimeoutMs_{20000};
    std::atomic<std::int32_t> lastDroppedSlices_{0};
};

} // namespace orvane
