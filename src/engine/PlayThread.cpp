// The playback thread: plays the current movie from its first frame to its
// last, showing each frame and pacing the frames by the sound device. One
// turn of its loop is: end of the frames, pause, seek or decode, show, pace.
#include "engine/PlaySession.h"

#include "container/MovieErrors.h"
#include "engine/DisplaySurface.h"
#include "platform/WaveDevice.h"

#include <algorithm>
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

class PlayLoop {
  public:
    PlayLoop(PlaySession& s, std::shared_ptr<TVMD> movie)
        : s_(s), flags_(*s.flags), movie_(std::move(movie)) {}

    void Run();

  private:
    enum class Turn { Next, Again, End };

    void Start();
    Turn Step();
    bool HoldWhilePaused(bool resumeDevice);
    void LetQueuedSoundPlay();
    bool Seek(std::int32_t n, std::uint64_t request);
    void Present(bool seeking);
    void Pace();
    void Finish(const std::string& readError);
    void Report(const std::string& readError);

    PlaySession& s_;
    PlayerFlags& flags_;
    std::shared_ptr<TVMD> movie_;
    // What playback hears of each frame: its sound goes to the device, and a
    // stop is seen between the parts of a frame, not only between frames.
    DecodeListener listener_;
    bool withSound_ = false;
    std::int32_t frame_ = 0;
    // True when frame_ is already decoded and shown: a seek while paused,
    // which waits for its frame's buffer only after the resume.
    bool shown_ = false;
    std::shared_ptr<std::atomic<std::uint64_t>> buffersDone_;
    std::uint64_t countedBuffers_ = 0;
};

void PlayLoop::Run() {
    std::string readError;
    try {
        Start();
        for (Turn turn = Turn::Next; turn != Turn::End;)
            turn = Step();
    } catch (const std::exception& e) {
        readError = DescribeMovieError(e);
    } catch (...) {
        readError = "unknown error";
    }
    Finish(readError);
}

// The event exists before the device opens, so the device's callback is bound
// to this playback's event from the first buffer on.
void PlayLoop::Start() {
    std::unique_ptr<WaveDevice> device;
    if (movie_->HasSound() && s_.deviceFactory) {
        try {
            device = s_.deviceFactory();
        } catch (const std::exception&) {
            device.reset(); // no device: the movie plays without sound
        }
    }
    OpenWaveOut(*s_.wave, *movie_, std::move(device), s_.BufferDoneEvent);
    withSound_ = WaveOutIsOpen(*s_.wave);
    {
        std::lock_guard lock(s_.lock);
        if (!s_.abandoned)
            flags_.CurrentFrame.store(0);
    }
    listener_.OnAudioSlice = [wave = s_.wave](std::int32_t slot, std::int32_t bytes,
                                              const std::uint8_t* data) {
        QueueWaveBuffer(*wave, slot, bytes, data);
    };
    buffersDone_ = s_.wave->BuffersDone;
    listener_.KeepDecoding = [session = &s_] { return session->KeepPlaying(); };
    // The device is held until frame 0's sound is all queued: an initial
    // audio part fills the whole ring, and none of it should play (or be
    // rewritten while playing) before it is complete.
    if (withSound_)
        PauseWaveOut(*s_.wave);
}

PlayLoop::Turn PlayLoop::Step() {
    if (!s_.KeepPlaying())
        return Turn::End;
    if (movie_->GetFrameCount() <= frame_) {
        // The frames ran out: the queued sound plays out, unless a seek
        // brings the movie back meanwhile.
        if (withSound_)
            LetQueuedSoundPlay();
        if (!s_.SeekPending() || !s_.KeepPlaying())
            return Turn::End;
    }
    if (!HoldWhilePaused(frame_ > 0 || shown_))
        return Turn::End;
    // The request stays pending until its frame is shown, so that a step
    // counted from SeekTargetOrShownFrame never sees the frame before it; a
    // newer request made meanwhile stays for the next turn.
    const std::uint64_t request = s_.seekRequests.load();
    const std::int32_t seek = s_.seekRequest.load();
    if (seek >= 0) {
        frame_ = std::clamp(seek, 0, movie_->GetFrameCount() - 1);
        if (!Seek(frame_, request))
            return Turn::Again; // a stop or a newer request ended it
        shown_ = false;
    } else if (!shown_) {
        movie_->DecodeFrame(frame_, listener_);
        if (!s_.KeepPlaying())
            return Turn::End; // the stop may have cut the frame short
        if (frame_ == 0 && withSound_)
            RestartWaveOut(*s_.wave);
    }
    if (!shown_)
        Present(seek >= 0);
    if (seek >= 0) {
        std::int32_t taken = seek;
        s_.seekRequest.compare_exchange_strong(taken, -1);
        if (flags_.Paused.load()) {
            shown_ = true;
            return Turn::Again;
        }
    }
    shown_ = false;
    Pace();
    return Turn::Next;
}

// Holds still while Paused is set, with the device paused. False when a stop
// came during the pause (the device then stays paused; the end closes it).
// A seek request ends the hold early, with the device still paused.
bool PlayLoop::HoldWhilePaused(bool resumeDevice) {
    if (!flags_.Paused.load())
        return true;
    if (withSound_)
        PauseWaveOut(*s_.wave);
    while (flags_.Paused.load() && s_.KeepPlaying() && !s_.SeekPending())
        s_.seekEvent.Wait(kPausePoll);
    if (!s_.KeepPlaying())
        return false;
    if (withSound_ && resumeDevice && !flags_.Paused.load())
        RestartWaveOut(*s_.wave);
    return true;
}

// At the natural end: lets the device play what is still queued rather than
// cutting the movie's last sound, bounded by the ring's duration and ended at
// once by a stop. A pause holds the device and starts the bound afresh.
void PlayLoop::LetQueuedSoundPlay() {
    const auto bound = std::chrono::milliseconds(WaveRingDurationMs(*s_.wave)) + kDrainSlack;
    auto deadline = Clock::now() + bound;
    while (s_.KeepPlaying() && WaveOutBusy(*s_.wave) && !s_.SeekPending()) {
        if (flags_.Paused.load()) {
            if (!HoldWhilePaused(true))
                return;
            deadline = Clock::now() + bound;
        }
        const auto now = Clock::now();
        if (now >= deadline)
            return;
        s_.BufferDoneEvent->Wait(std::min<std::chrono::milliseconds>(
            kDrainStep,
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now) + 1ms));
    }
}

// Goes to frame n: the device gives back everything it holds, the movie is
// brought to n with its ring primed and that sound queued, and the device
// runs on unless paused. The seek looks between its frames for a stop or a
// request newer than `request`, and ends there (false): the movie is then
// part of the way, and only the next seek or the end may follow.
bool PlayLoop::Seek(std::int32_t n, std::uint64_t request) {
    if (withSound_) {
        PauseWaveOut(*s_.wave);
        ResetWaveOut(*s_.wave);
    }
    DecodeListener seeking = listener_;
    seeking.KeepDecoding = [session = &s_, request] {
        return session->KeepPlaying() && session->seekRequests.load() == request;
    };
    const bool whole = SeekTo(*movie_, s_.snapshots.get(), n, seeking);
    s_.BufferDoneEvent->Reset();
    if (!whole)
        return false;
    if (withSound_ && !flags_.Paused.load())
        RestartWaveOut(*s_.wave);
    // The buffers the seek gave back let no frame through.
    countedBuffers_ = buffersDone_->load();
    return true;
}

// Shows frame_ on the surface. The flags are taken once per frame;
// PresentFrame rebuilds the surface whenever they need another one.
void PlayLoop::Present(bool seeking) {
    std::lock_guard lock(s_.lock);
    if (s_.abandoned)
        return;
    const bool resize = flags_.DisplayResize.exchange(false);
    PresentFrame(s_.Surface(), s_.window, movie_.get(), DisplayModeOf(flags_), resize);
    flags_.ShownFrame.store(frame_);
    if (seeking)
        flags_.CurrentFrame.store(frame_);
}

// Waits for the frame's time. A finished buffer and a time-out are alike.
// Every finished buffer lets one frame through, also when several finished
// together (the event counts them as one): otherwise the queue would shrink
// by one slot each time and the sound fall silent. A wait that ran out
// forgets what finished after it, so the pictures never race to catch up
// with a late device.
void PlayLoop::Pace() {
    const auto frameWait = withSound_ ? kFrameWaitWithSound : kFrameWaitSilent;
    if (withSound_ && buffersDone_->load() > countedBuffers_) {
        ++countedBuffers_;
    } else if (s_.BufferDoneEvent->Wait(frameWait) && withSound_) {
        countedBuffers_ = std::min(countedBuffers_ + 1, buffersDone_->load());
    } else if (withSound_) {
        countedBuffers_ = buffersDone_->load();
    }
    s_.BufferDoneEvent->Reset();
    ++frame_;
    // The end of an A-B loop: back to its start, unless a seek of the
    // person's own is already asked for.
    if (const LoopRange loop = LoopOf(flags_); loop.from >= 0 && frame_ == loop.to + 1) {
        std::int32_t none = -1;
        s_.seekRequest.compare_exchange_strong(none, loop.from);
    }
    std::lock_guard lock(s_.lock);
    if (!s_.abandoned)
        flags_.CurrentFrame.store(frame_);
}

// Tells the listener how the playback ended by itself: the frames ran out
// (when nothing asked the thread to stop), or frame_ could not be read.
void PlayLoop::Report(const std::string& readError) {
    const bool ranOut = readError.empty() && s_.KeepPlaying();
    std::lock_guard lock(s_.lock);
    if (s_.abandoned || !s_.listener)
        return;
    if (!readError.empty())
        s_.listener(PlayerEvent{PlayerEvent::Kind::ReadFailed, frame_, readError});
    else if (ranOut && flags_.Playing.load())
        s_.listener(PlayerEvent{PlayerEvent::Kind::Ended, frame_, {}});
}

// The end: reported, the device closed, the player's side let go.
void PlayLoop::Finish(const std::string& readError) {
    Report(readError);
    CloseWaveOut(*s_.wave);
    listener_ = {};
    {
        std::lock_guard lock(s_.lock);
        if (!s_.abandoned)
            s_.EndAtPlayer(*movie_, *s_.wave);
    }
    // Our reference goes last: unless the window's thread still holds the
    // movie, it is freed here.
    movie_.reset();
}

} // namespace

void PlayThreadProc(std::shared_ptr<PlaySession> s) {
    EndSignal endSignal(*s);
    PlayLoop(*s, std::move(s->movie)).Run();
    // ~EndSignal: the very last step.
}

} // namespace orvane
