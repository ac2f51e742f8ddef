#include "engine/Player.h"

#include "engine/PlaySession.h"
#include "engine/SnapshotBuilder.h"
#include "platform/WaveDevice.h"

#include <utility>

namespace orvane {

DisplaySurface& PlaySession::Surface() {
    return player->Display;
}

void PlaySession::EndAtPlayer(const TVMD& endedMovie, WaveOutState& endedWave) {
    flags->Playing.store(false);
    flags->ShownFrame.store(-1);
    FreeDisplay(player->Display);
    std::shared_ptr<TVMD> old;
    {
        std::lock_guard stateLock(player->stateLock_);
        if (player->movie_.get() == &endedMovie)
            old = std::move(player->movie_);
    }
    // `old` is released outside the lock: a movie's destruction closes its
    // file and frees its buffers.
    std::lock_guard waveLock(endedWave.lock);
    player->lastDroppedSlices_.store(endedWave.DroppedSlices);
}

Player::Player() : builder_(std::make_unique<SnapshotBuilder>()) {}

Player::~Player() {
    Shutdown();
}

void Player::SetMainWindow(DisplayWindow* window) {
    mainWindow_.store(window);
}

DisplayWindow* Player::GetMainWindow() const {
    return mainWindow_.load();
}

void Player::SetWaveDeviceFactory(WaveDeviceFactory factory) {
    std::lock_guard lock(stateLock_);
    waveDeviceFactory_ = std::move(factory);
}

void Player::SetEventListener(PlayerEventListener listener) {
    std::lock_guard lock(stateLock_);
    listener_ = std::move(listener);
}

std::shared_ptr<TVMD> Player::CurrentMovie() const {
    std::lock_guard lock(stateLock_);
    return movie_;
}

void Player::SetCurrentMovie(std::shared_ptr<TVMD> next) {
    std::shared_ptr<TVMD> old;
    {
        std::lock_guard lock(stateLock_);
        old = std::exchange(movie_, std::move(next));
    }
}

void Player::PlayMovie(std::shared_ptr<TVMD> movie) {
    StopPlayback();
    DisplayResize = true;
    Paused = false;
    SetCurrentMovie(std::move(movie));
    StartPlayThread();
}

std::shared_ptr<PlaySession> Player::CurrentSession() const {
    std::lock_guard lock(slotLock_);
    return session_;
}

bool Player::PlayThreadRunning() const {
    auto s = CurrentSession();
    if (!s)
        return false;
    std::lock_guard lock(s->endLock);
    return !s->ended;
}

void Player::StartPlayThread() {
    if (CurrentSession())
        StopPlayback(); // reaps a thread that ended by itself, stops one that did not
    auto movie = CurrentMovie();
    if (!movie)
        return;
    auto s = std::make_shared<PlaySession>();
    s->player = this;
    s->flags = flags_;
    s->movie = movie;
    s->window = GetMainWindow();
    {
        std::lock_guard lock(stateLock_);
        s->deviceFactory = waveDeviceFactory_;
        s->listener = listener_;
    }
    s->snapshots = builder_->SnapshotsFor(movie);
    // Playing is set before the thread exists, so a stop that comes before the
    // thread has begun (a second Play right after the first) is never lost.
    Playing.store(true);
    CurrentFrame.store(0);
    ShownFrame.store(-1);
    std::lock_guard lock(slotLock_);
    try {
        playThread_ = std::thread(PlayThreadProc, s);
    } catch (...) {
        Playing.store(false);
        throw;
    }
    builder_->Start(movie);
    session_ = std::move(s);
}

Player::TakenSession Player::TakeSession() {
    std::lock_guard lock(slotLock_);
    return {std::move(playThread_), std::move(session_)};
}

void Player::StopPlayback() {
    auto [thread, session] = TakeSession();
    // Playing is cleared before Paused: a thread held in its pause loop then
    // finds Playing clear as soon as it lets go, and ends without resuming.
    if (session)
        Playing.store(false);
    Paused.store(false);
    builder_->Stop();

    if (session) {
        PlaySession& s = *session;
        s.BufferDoneEvent->Signal(); // cuts a frame wait short
        s.seekEvent.Signal();        // and a pause
        bool ended = false;
        {
            std::unique_lock lock(s.endLock);
            ended = s.endCv.wait_for(lock, std::chrono::milliseconds(forcedEndTimeoutMs_.load()),
                                     [&] { return s.ended; });
        }
        if (ended) {
            thread.join();
        } else {
            // A thread cannot be ended from outside: it is given up. From now
            // on it touches nothing shared; what it still uses stays alive
            // with it. The device is closed here, and the movie is left to
            // the caller, as after any forced end.
            {
                std::lock_guard lock(s.lock);
                s.abandoned.store(true);
            }
            thread.detach();
            // The thread may be stuck in the device with the queue's lock
            // held; then it closes the device itself if it ever comes back,
            // and nothing here waits for it.
            TryCloseWaveOut(*s.wave);
            if (s.listener)
                s.listener(PlayerEvent{PlayerEvent::Kind::Stopped, -1, {}});
        }
    }
    FreeDisplay(Display);
}

void Player::RequestSeek(std::int32_t frame) {
    auto s = CurrentSession();
    if (!s || frame < 0)
        return;
    s->seekRequest.store(frame);
    s->seekRequests.fetch_add(1);
    s->seekEvent.Signal();
}

std::int32_t Player::SeekTargetOrShownFrame() const {
    auto s = CurrentSession();
    const std::int32_t pending = s ? s->seekRequest.load() : -1;
    return pending >= 0 ? pending : ShownFrame.load();
}

void Player::SetLoop(std::int32_t from, std::int32_t to) {
    // One word, so that a reader never sees one end of an old loop with the
    // other end of a new one.
    if (from < 0 || to < from)
        flags_->loopRange.store(-1);
    else
        flags_->loopRange.store(static_cast<std::int64_t>(static_cast<std::uint64_t>(from) << 32 |
                                                          static_cast<std::uint32_t>(to)));
}

LoopRange LoopOf(const PlayerFlags& flags) {
    const std::int64_t both = flags.loopRange.load();
    if (both < 0)
        return {};
    return {static_cast<std::int32_t>(both >> 32), static_cast<std::int32_t>(both & 0x7FFFFFFF)};
}

LoopRange Player::CurrentLoop() const {
    return LoopOf(*flags_);
}

void Player::Shutdown() {
    auto [thread, session] = TakeSession();
    builder_->Stop();
    if (!thread.joinable() || !session)
        return;
    PlaySession& s = *session;
    {
        std::lock_guard lock(s.lock);
        s.abandoned.store(true);
    }
    s.BufferDoneEvent->Signal();
    s.seekEvent.Signal();
    bool ended = false;
    {
        std::unique_lock lock(s.endLock);
        ended = s.endCv.wait_for(lock, std::chrono::seconds(1), [&] { return s.ended; });
    }
    if (ended)
        thread.join();
    else
        thread.detach();
    Playing.store(false);
    FreeDisplay(Display);
}

void Player::SetForcedEndTimeout(std::chrono::milliseconds timeout) {
    forcedEndTimeoutMs_.store(timeout.count());
}

bool Player::WaitForPlayThreadEnd(std::chrono::milliseconds timeout) const {
    auto s = CurrentSession();
    if (!s)
        return true;
    std::unique_lock lock(s->endLock);
    return s->endCv.wait_for(lock, timeout, [&] { return s->ended; });
}

std::int32_t Player::LastDroppedSlices() const {
    return lastDroppedSlices_.load();
}

std::shared_ptr<SnapshotIndex> Player::SnapshotsFor(const std::shared_ptr<TVMD>& movie) {
    return builder_->SnapshotsFor(movie);
}

bool Player::WaitForSnapshotBuilder(std::chrono::milliseconds timeout) const {
    return builder_->WaitForEnd(timeout);
}

} // namespace orvane
