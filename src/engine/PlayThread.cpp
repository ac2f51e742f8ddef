// The playback thread: plays the current movie from its first frame to its
// last, showing each frame and pacing the frames by the sound device, and the
// window thread's side of starting and stopping it.
//
// Each playback is a session that its thread shares with the window's thread.
// The thread touches the window, the display surface and the shared state only
// while it holds the session's lock and the session has not been abandoned, so
// a thread that StopPlayback had to give up on (it cannot be killed) can never
// again reach the window, the surface, or a later playback. What the thread
// itself uses (the movie, its event, its wave queue) it keeps alive by shared
// pointer.
#include "engine/Playback.h"

#include "container/MovieErrors.h"
#include "engine/DisplaySurface.h"
#include "engine/PlaybackState.h"
#include "engine/Seeking.h"
#include "engine/WaveOut.h"
#include "platform/AutoResetEvent.h"
#include "platform/MessageBox.h"
#include "platform/WaveDevice.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace orvane {

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Frame waits: with a device the next finished buffer normally ends the wait
// long before this; without one the movie runs at 10 frames a second.
constexpr std::chrono::milliseconds kFrameWaitWithSound = 1000ms;
constexpr std::chrono::milliseconds kFrameWaitSilent = 100ms;
constexpr std::chrono::milliseconds kPausePoll = 100ms;
// After the last frame the queued sound is let play for at most the ring's
// duration and this much more (the device's own buffer); waits in steps so a
// stop is seen at once.
constexpr std::chrono::milliseconds kDrainSlack = 150ms;
constexpr std::chrono::milliseconds kDrainStep = 100ms;

struct PlaySession {
    std::shared_ptr<TVMD> movie; // handed to the thread, which owns it from then on
    DisplayWindow* window = nullptr;
    WaveDeviceFactory deviceFactory;
    std::shared_ptr<AutoResetEvent> BufferDoneEvent = std::make_shared<AutoResetEvent>();
    std::shared_ptr<WaveOutState> wave = std::make_shared<WaveOutState>();
    // Random access: the movie's snapshots, and the frame a seek asks for
    // (-1: none), which also wakes a paused thread.
    std::shared_ptr<SnapshotIndex> snapshots;
    std::atomic<std::int32_t> seekRequest{-1};
    AutoResetEvent seekEvent;

    // Held while the thread touches the window, the surface or shared state;
    // StopPlayback takes it to abandon the session.
    std::mutex lock;
    std::atomic<bool> abandoned{false};

    // The thread's very last step sets `ended`.
    std::mutex endLock;
    std::condition_variable endCv;
    bool ended = false;
};

// The display surface. The playback thread uses it under its session's lock;
// StopPlayback frees it once that thread has ended or been abandoned.
DisplaySurface Display;

// The thread and its session ("PlayThread"). Touched on the window's thread.
struct PlayThreadSlot {
    std::thread thread;
    std::shared_ptr<PlaySession> session;
};
std::mutex slotLock;
PlayThreadSlot PlayThread;

std::atomic<std::int64_t> forcedEndTimeoutMs{20000};
std::atomic<std::int32_t> lastDroppedSlices{0};

bool KeepPlaying(const PlaySession& s) {
    return Playing.load() && !s.abandoned.load();
}

// Marks the session ended however the thread function is left.
class EndSignal {
  public:
    explicit EndSignal(PlaySession& s) : s_(s) {}
    ~EndSignal() {
        {
            std::lock_guard lock(s_.endLock);
            s_.ended = true;
        }
        s_.endCv.notify_all();
    }
    EndSignal(const EndSignal&) = delete;
    EndSignal& operator=(const EndSignal&) = delete;

  private:
    PlaySession& s_;
};

bool SeekPending(const PlaySession& s) {
    return s.seekRequest.load() >= 0;
}

// Holds still while Paused is set, with the device paused. False when a stop
// came during the pause (the device then stays paused; the end closes it).
// A seek request ends the hold early, with the device still paused.
bool HoldWhilePaused(PlaySession& s, bool withSound, bool resumeDevice) {
    if (!Paused.load())
        return true;
    if (withSound)
        PauseWaveOut(*s.wave);
    while (Paused.load() && KeepPlaying(s) && !SeekPending(s))
        s.seekEvent.Wait(kPausePoll);
    if (!KeepPlaying(s))
        return false;
    if (withSound && resumeDevice && !Paused.load())
        RestartWaveOut(*s.wave);
    return true;
}

// Goes to frame n: the device gives back everything it holds, the movie is
// brought to n with its ring primed and that sound queued, and the device
// runs on unless paused. The reset's finished buffers are not counted.
void SeekInPlayback(PlaySession& s, TVMD& movie, std::int32_t n, bool withSound) {
    if (withSound) {
        PauseWaveOut(*s.wave);
        ResetWaveOut(*s.wave);
    }
    // The seek runs whole: a frame cut short by a stop could end up in the
    // snapshots that later seeks start from.
    auto keepDecoding = std::exchange(movie.KeepDecoding, nullptr);
    SeekTo(movie, s.snapshots.get(), n);
    movie.KeepDecoding = std::move(keepDecoding);
    s.BufferDoneEvent->Reset();
    if (withSound && !Paused.load())
        RestartWaveOut(*s.wave);
}

// At the natural end: lets the device play what is still queued rather than
// cutting the movie's last sound, bounded by the ring's duration and ended at
// once by a stop. A pause holds the device and starts the bound afresh.
void LetQueuedSoundPlay(PlaySession& s) {
    const auto bound = std::chrono::milliseconds(WaveRingDurationMs(*s.wave)) + kDrainSlack;
    auto deadline = Clock::now() + bound;
    while (KeepPlaying(s) && WaveOutBusy(*s.wave) && !SeekPending(s)) {
        if (Paused.load()) {
            if (!HoldWhilePaused(s, true, true))
                return;
            deadline = Clock::now() + bound;
        }
        const auto now = Clock::now();
        if (now >= deadline)
            return;
        s.BufferDoneEvent->Wait(std::min<std::chrono::milliseconds>(
            kDrainStep,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + 1ms));
    }
}

std::string ReadErrorText(const std::string& name, std::int32_t frame, const std::string& what) {
    return "Could not read frame " + std::to_string(frame) + " of \"" + name + "\": " + what +
           ".\nPlayback stopped.";
}

void PlayThreadProc(std::shared_ptr<PlaySession> s) {
    EndSignal endSignal(*s);
    std::shared_ptr<TVMD> movie = std::move(s->movie);
    const std::string movieName = GetWindowTitle();
    std::string readError;
    std::int32_t frame = 0;
    bool withSound = false;

    try {
        // Start. The event exists before the device opens, so the device's
        // callback is bound to this playback's event from the first buffer on.
        std::unique_ptr<WaveDevice> device;
        if (movie->HasSound() && s->deviceFactory) {
            try {
                device = s->deviceFactory();
            } catch (const std::exception&) {
                device.reset(); // no device: the movie plays without sound
            }
        }
        OpenWaveOut(*s->wave, *movie, std::move(device), s->BufferDoneEvent);
        withSound = WaveOutIsOpen(*s->wave);
        {
            std::lock_guard lock(s->lock);
            if (!s->abandoned)
                CurrentFrame.store(0);
        }
        movie->OnAudioSlice = [wave = s->wave](std::int32_t slot, std::int32_t bytes,
                                               std::uint8_t* data) {
            QueueWaveBuffer(*wave, slot, bytes, data);
        };
        const auto frameWait = withSound ? kFrameWaitWithSound : kFrameWaitSilent;
        const auto buffersDone = s->wave->BuffersDone;
        std::uint64_t countedBuffers = 0;
        // A stop is seen between the parts of a frame, not only between frames.
        movie->KeepDecoding = [session = s.get()] { return KeepPlaying(*session); };
        // The device is held until frame 0's sound is all queued: an initial
        // audio part fills the whole ring, and none of it should play (or be
        // rewritten while playing) before it is complete.
        if (withSound)
            PauseWaveOut(*s->wave);

        // True when frame `frame` is already decoded and shown: a seek while
        // paused, which waits for its frame's buffer only after the resume.
        bool shown = false;
        for (;;) {
            if (!KeepPlaying(*s))
                break;
            if (movie->GetFrameCount() <= frame) {
                // The frames ran out: the queued sound plays out, unless a
                // seek brings the movie back meanwhile.
                if (withSound)
                    LetQueuedSoundPlay(*s);
                if (!SeekPending(*s) || !KeepPlaying(*s))
                    break;
            }
            if (!HoldWhilePaused(*s, withSound, frame > 0 || shown))
                break;
            // The request stays pending until its frame is shown, so that a
            // step counted from SeekTargetOrShownFrame never sees the frame
            // before it; a newer request made meanwhile stays for the next turn.
            const std::int32_t seek = s->seekRequest.load();
            if (seek >= 0) {
                frame = std::clamp(seek, 0, movie->GetFrameCount() - 1);
                SeekInPlayback(*s, *movie, frame, withSound);
                // The buffers the seek gave back let no frame through.
                countedBuffers = buffersDone->load();
                shown = false;
            } else if (!shown) {
                movie->DecodeFrame(frame);
                if (!KeepPlaying(*s))
                    break; // the stop may have cut the frame short
                if (frame == 0 && withSound)
                    RestartWaveOut(*s->wave);
            }
            if (!shown) {
                std::lock_guard lock(s->lock);
                if (s->abandoned)
                    break;
                // The flags are taken once per frame; PresentFrame rebuilds
                // the surface whenever they need another one.
                const bool resize = DisplayResize.exchange(false);
                const DisplayMode mode =
                    ModeFromFlags(InterlacedMode.load(), DoubleHeightMode.load());
                PresentFrame(Display, s->window, movie.get(), mode, resize);
                ShownFrame.store(frame);
                if (seek >= 0)
                    CurrentFrame.store(frame);
            }
            if (seek >= 0) {
                std::int32_t taken = seek;
                s->seekRequest.compare_exchange_strong(taken, -1);
            }
            if (Paused.load() && seek >= 0) {
                shown = true;
                continue;
            }
            shown = false;
            // A finished buffer and a time-out are alike. Every finished
            // buffer lets one frame through, also when several finished
            // together (the event counts them as one): otherwise the queue
            // would shrink by one slot each time and the sound fall silent.
            // A wait that ran out forgets what finished after it, so the
            // pictures never race to catch up with a late device.
            if (withSound && buffersDone->load() > countedBuffers) {
                ++countedBuffers;
            } else if (s->BufferDoneEvent->Wait(frameWait) && withSound) {
                countedBuffers = std::min(countedBuffers + 1, buffersDone->load());
            } else if (withSound) {
                countedBuffers = buffersDone->load();
            }
            s->BufferDoneEvent->Reset();
            ++frame;
            // The end of an A-B loop: back to its start, unless a seek of the
            // person's own is already asked for.
            if (const LoopRange loop = CurrentLoop(); loop.from >= 0 && frame == loop.to + 1) {
                std::int32_t none = -1;
                s->seekRequest.compare_exchange_strong(none, loop.from);
            }
            std::lock_guard lock(s->lock);
            if (!s->abandoned)
                CurrentFrame.store(frame);
        }
    } catch (const std::exception& e) {
        readError = ReadErrorText(movieName, frame, DescribeMovieError(e));
    } catch (...) {
        readError = ReadErrorText(movieName, frame, "unknown error");
    }

    // The end. The frames ran out when nothing asked the thread to stop.
    const bool ranOut = readError.empty() && KeepPlaying(*s);
    {
        std::lock_guard lock(s->lock);
        if (!s->abandoned && Playing.load() && (ranOut || !readError.empty()) && s->window)
            s->window->SetTitle(GetWindowTitle() + " [Stopped]");
    }
    CloseWaveOut(*s->wave);
    movie->OnAudioSlice = nullptr;
    movie->KeepDecoding = nullptr;
    {
        std::lock_guard lock(s->lock);
        if (!s->abandoned) {
            Playing.store(false);
            ShownFrame.store(-1);
            FreeDisplay(Display);
            ClearCurrentMovieIf(movie.get());
            std::lock_guard waveLock(s->wave->lock);
            lastDroppedSlices.store(s->wave->DroppedSlices);
        }
    }
    // Our reference goes last: unless the window's thread still holds the
    // movie, it is freed here.
    movie.reset();
    if (!readError.empty() && !s->abandoned.load())
        ShowMessageBox(readError, "Error", MessageIcon::Error);
    // ~EndSignal: the very last step.
}

std::shared_ptr<PlaySession> CurrentSession() {
    std::lock_guard lock(slotLock);
    return PlayThread.session;
}

} // namespace

bool PlayThreadRunning() {
    auto s = CurrentSession();
    if (!s)
        return false;
    std::lock_guard lock(s->endLock);
    return !s->ended;
}

void StartPlayThread() {
    if (CurrentSession())
        StopPlayback(); // reaps a thread that ended by itself, stops one that did not
    auto movie = CurrentMovie();
    if (!movie)
        return;
    auto s = std::make_shared<PlaySession>();
    s->movie = movie;
    s->window = GetMainWindow();
    s->deviceFactory = CurrentWaveDeviceFactory();
    s->snapshots = SnapshotsFor(movie);
    // Playing is set before the thread exists, so a stop that comes before the
    // thread has begun (a second Play right after the first) is never lost.
    Playing.store(true);
    CurrentFrame.store(0);
    ShownFrame.store(-1);
    std::lock_guard lock(slotLock);
    try {
        PlayThread.thread = std::thread(PlayThreadProc, s);
    } catch (...) {
        Playing.store(false);
        throw;
    }
    StartSnapshotBuilder(movie);
    PlayThread.session = std::move(s);
}

void StopPlayback() {
    PlayThreadSlot slot;
    {
        std::lock_guard lock(slotLock);
        slot = std::move(PlayThread);
        PlayThread = PlayThreadSlot{};
    }
    // Playing is cleared before Paused: a thread held in its pause loop then
    // finds Playing clear as soon as it lets go, and ends without resuming.
    if (slot.session)
        Playing.store(false);
    Paused.store(false);
    StopSnapshotBuilder();

    if (slot.session) {
        PlaySession& s = *slot.session;
        s.BufferDoneEvent->Signal(); // cuts a frame wait short
        bool ended = false;
        {
            std::unique_lock lock(s.endLock);
            ended = s.endCv.wait_for(lock, std::chrono::milliseconds(forcedEndTimeoutMs.load()),
                                     [&] { return s.ended; });
        }
        if (ended) {
            slot.thread.join();
        } else {
            // A thread cannot be ended from outside: it is given up. From now
            // on it touches nothing shared; what it still uses stays alive
            // with it. The device is closed here, and the movie is left to
            // the caller, as after any forced end.
            {
                std::lock_guard lock(s.lock);
                s.abandoned.store(true);
            }
            slot.thread.detach();
            // The thread may be stuck in the device with the queue's lock
            // held; then it closes the device itself if it ever comes back,
            // and nothing here waits for it.
            TryCloseWaveOut(*s.wave);
            ShowMessageBox("Playback forced to die", "Uhoh", MessageIcon::None);
        }
    }
    FreeDisplay(Display);
}

void ShutDownPlayback() {
    PlayThreadSlot slot;
    {
        std::lock_guard lock(slotLock);
        slot = std::move(PlayThread);
        PlayThread = PlayThreadSlot{};
    }
    if (!slot.thread.joinable() || !slot.session)
        return;
    PlaySession& s = *slot.session;
    std::thread& thread = slot.thread;
    {
        std::lock_guard lock(s.lock);
        s.abandoned.store(true);
    }
    s.BufferDoneEvent->Signal();
    bool ended = false;
    {
        std::unique_lock lock(s.endLock);
        ended = s.endCv.wait_for(lock, std::chrono::seconds(1), [&] { return s.ended; });
    }
    if (ended)
        thread.join();
    else
        thread.detach();
}

void SetForcedEndTimeout(std::chrono::milliseconds timeout) {
    forcedEndTimeoutMs.store(timeout.count());
}

bool WaitForPlayThreadEnd(std::chrono::milliseconds timeout) {
    auto s = CurrentSession();
    if (!s)
        return true;
    std::unique_lock lock(s->endLock);
    return s->endCv.wait_for(lock, timeout, [&] { return s->ended; });
}

std::int32_t LastDroppedSlices() {
    return lastDroppedSlices.load();
}

} // namespace orvane

namespace orvane {

void RequestSeek(std::int32_t frame) {
    auto s = CurrentSession();
    if (!s || frame < 0)
        return;
    s->seekRequest.store(frame);
    s->seekEvent.Signal();
}

namespace {
std::atomic<std::int64_t> loopRange{-1};
}

void SetLoop(std::int32_t from, std::int32_t to) {
    // One word, so that a reader never sees one end of an old loop with the
    // other end of a new one.
    if (from < 0 || to < from)
        loopRange.store(-1);
    else
        loopRange.store(static_cast<std::int64_t>(static_cast<std::uint64_t>(from) << 32 |
                                                  static_cast<std::uint32_t>(to)));
}

LoopRange CurrentLoop() {
    const std::int64_t both = loopRange.load();
    if (both < 0)
        return {};
    return {static_cast<std::int32_t>(both >> 32), static_cast<std::int32_t>(both & 0x7FFFFFFF)};
}

std::int32_t SeekTargetOrShownFrame() {
    auto s = CurrentSession();
    const std::int32_t pending = s ? s->seekRequest.load() : -1;
    return pending >= 0 ? pending : ShownFrame.load();
}

} // namespace orvane
