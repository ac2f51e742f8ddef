// One playback as its thread and the player share it (the engine's own; the
// shell goes through Player.h).
//
// The thread touches the window, the display surface and the player's
// members only while it holds the session's lock and the session has not been
// abandoned, so a thread that StopPlayback had to give up on (it cannot be
// killed) can never again reach the window, the surface, the player or a
// later playback. What the thread itself uses (the movie, its event, its wave
// queue, the flags) it keeps alive by shared pointer.
#pragma once

#include "engine/DisplaySurface.h"
#include "engine/Player.h"
#include "engine/WaveOut.h"
#include "platform/AutoResetEvent.h"
#include "seek/RandomAccess.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orvane {

struct PlaySession {
    Player* player = nullptr; // only under `lock` while not abandoned
    std::shared_ptr<PlayerFlags> flags;
    std::shared_ptr<TVMD> movie; // handed to the thread, which owns it from then on
    DisplayWindow* window = nullptr;
    WaveDeviceFactory deviceFactory;
    PlayerEventListener listener; // only under `lock` while not abandoned (and for Stopped)
    std::shared_ptr<AutoResetEvent> BufferDoneEvent = std::make_shared<AutoResetEvent>();
    std::shared_ptr<WaveOutState> wave = std::make_shared<WaveOutState>();
    // Random access: the movie's snapshots; the frame a seek asks for (-1:
    // none) and the number of requests made, so that a seek can tell that a
    // newer one came while it decoded. The event wakes a paused thread.
    std::shared_ptr<SnapshotIndex> snapshots;
    std::atomic<std::int32_t> seekRequest{-1};
    std::atomic<std::uint64_t> seekRequests{0};
    AutoResetEvent seekEvent;

    // Held while the thread touches the window, the surface or the player;
    // the player takes it to abandon the session.
    std::mutex lock;
    std::atomic<bool> abandoned{false};

    // The thread's very last step sets `ended`.
    std::mutex endLock;
    std::condition_variable endCv;
    bool ended = false;

    bool KeepPlaying() const { return flags->Playing.load() && !abandoned.load(); }

    // The player's side, only under `lock` while not abandoned: the surface
    // frames are shown on, and the end of the playback (Playing cleared, the
    // surface freed, the movie let go unless another one was opened since).
    DisplaySurface& Surface();
    void EndAtPlayer(const TVMD& movie, WaveOutState& wave);
    bool SeekPending() const { return seekRequest.load() >= 0; }
};

// The loop the flags hold (Player::CurrentLoop, for the playback thread).
LoopRange LoopOf(const PlayerFlags& flags);

// The playback thread's function (PlayThread.cpp).
void PlayThreadProc(std::shared_ptr<PlaySession> session);

} // namespace orvane
