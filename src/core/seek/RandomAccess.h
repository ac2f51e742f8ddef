// Random access into a movie: going to frame N gives exactly the state that
// decoding frames 0..N in order gives. Every frame's picture is drawn over the
// one before, the palette changes only when a part says so, and the 16-bit
// sound's predictors (interleaved layout) run on from slice to slice, so the
// state that carries from frame to frame is the movie's DecodeState. A
// DecodeSnapshot holds a copy of it as it stands before a frame; a seek
// restores the nearest snapshot at or before N and decodes forward.
//
// The sound of a seek. Number the slot hand-overs (OnAudioSlice calls) of a
// run from frame 0 in order, with one exception: within frame 0, a hand-over
// for a slot already handed over in frame 0 is not counted again (the device
// is held paused through frame 0, so that slot's buffer is still queued and
// plays the slot once, as it stands; the leading slice and masked slice 0 both
// go to slot 0 this way). Playback is paced by finished buffers, one per frame
// shown, so while frame N is shown hand-over N plays. A seek to N > 0
// therefore plays hand-overs N, N+1, ...:
//  - first the pending ones, made before frame N: hand-overs N .. C-1, where C
//    counts the hand-overs of frames 0..N-1 (none when C <= N; at most the
//    last SliceCount, and a slot that comes twice among them is queued once,
//    at its first place). They are handed over again from the ring as it
//    stands after frames 0..N-1 were decoded: this primes the ring exactly as
//    it is at frame N of a run from 0, so no slice is lost or played twice;
//  - then every hand-over of frame N and the frames after it, as they decode.
// A seek to 0 is a run from the start: frame 0's hand-overs, all of them.
// With the common layout (frame 0 fills SliceCount - spare slots, every later
// frame adds one) the pending hand-overs are the SliceCount - spare - 1 slots
// before the one frame N loads.
//
// Threads: a SnapshotIndex may be filled by one thread while others look
// snapshots up in it. A TVMD decodes on one thread at a time (its facts may be
// read from any).
#pragma once

#include "container/TVMD.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

// Counts a run's hand-overs as the sound of a seek numbers them and keeps the
// slots of the last SliceCount of them.
class HandOverLog {
  public:
    HandOverLog() = default;
    explicit HandOverLog(std::int32_t sliceCount);

    // Call before decoding frame `frame`.
    void BeginFrame(std::int32_t frame);
    void Record(std::int32_t slot);

    // Hand-overs counted so far.
    std::uint64_t Count() const { return count_; }
    // The slots to hand over again, in order, to prime the ring for frame
    // `frame` when the hand-overs of frames 0..frame-1 have been recorded.
    std::vector<std::int32_t> Pending(std::int32_t frame) const;
    // The memory the log holds.
    std::size_t Bytes() const;

  private:
    std::int32_t sliceCount_ = 0;
    std::uint64_t count_ = 0;
    std::vector<std::int32_t> recent_; // the last sliceCount_ slots, oldest first
    bool inFrame0_ = false;
    std::vector<bool> seenInFrame0_;
};

// The decoding state before frame `frame`: what decoding frames 0..frame-1
// leaves behind.
struct DecodeSnapshot {
    std::int32_t frame = 0;
    DecodeState state;
    HandOverLog handOvers;

    std::size_t Bytes() const;
};

DecodeSnapshot TakeSnapshot(const TVMD& movie, std::int32_t frame, const HandOverLog& log);

// Snapshots of one movie at every Interval()-th frame, spaced so that all of
// them together stay within the budget however long the movie is. The state
// before frame 0 is never stored (TVMD::ResetState makes it).
class SnapshotIndex {
  public:
    static constexpr std::uint64_t kDefaultBudget = 64ull * 1024 * 1024;

    explicit SnapshotIndex(const TVMD& movie, std::uint64_t budgetBytes = kDefaultBudget);

    std::int32_t Interval() const { return interval_; }
    std::int32_t FrameCount() const { return frameCount_; }
    // True when a snapshot belongs before `frame` and is not stored yet.
    bool Wants(std::int32_t frame) const;
    void Store(DecodeSnapshot snapshot);
    // The stored snapshot nearest at or before `frame`, or null.
    std::shared_ptr<const DecodeSnapshot> AtOrBefore(std::int32_t frame) const;
    // True once every snapshot is stored.
    bool Complete() const;
    std::uint64_t StoredBytes() const;

  private:
    std::int32_t frameCount_ = 0;
    std::int32_t interval_ = 1;
    mutable std::mutex lock_;
    std::vector<std::shared_ptr<const DecodeSnapshot>> slots_; // slot i: frame i * interval_
    std::size_t stored_ = 0;
    std::size_t wanted_ = 0;
    std::uint64_t storedBytes_ = 0;
};

// Brings `movie` to frame n (0 <= n < GetFrameCount(); others are ignored)
// exactly as DecodeFrame(0..n) would, and hands the sound of a seek to n up to
// the end of frame n to listener.OnAudioSlice: the pending hand-overs first,
// then frame n's own. Snapshots come from `index` when given (it may be null),
// and those the forward decoding passes are stored in it. Read errors raise as
// DecodeFrame raises them. listener.OnPart hears every frame decoded.
// listener.KeepDecoding, when set, is asked between the frames of the forward
// decoding as well as between parts: once it says stop, the seek ends there
// and returns false, leaving the movie part of the way (only a new seek or a
// new movie may follow); no state it cut short is stored in the index. True
// when the movie stands at frame n.
bool SeekTo(TVMD& movie, SnapshotIndex* index, std::int32_t n, const DecodeListener& listener);

// The frames from..to (inclusive) as a seek to `from` and playback on to `to`
// give them: SeekTo(from), then DecodeFrame for the rest; `onFrame` is called
// after each frame is decoded. With an AudioCapture on listener.OnAudioSlice
// this yields the sound a seek to `from` plays up to the end of `to`.
void DecodeRange(TVMD& movie, SnapshotIndex* index, std::int32_t from, std::int32_t to,
                 const DecodeListener& listener,
                 const std::function<void(std::int32_t frame)>& onFrame);

// Decodes a movie from its last stored snapshot (or its start) to its end,
// storing every snapshot the index wants, on a movie of its own opened from
// `path`. Stops between frames once `stop` is set. True when the index is
// complete; false when stopped, or when the file cannot be read (the index
// keeps what it has).
bool BuildSnapshots(const std::string& path, SnapshotIndex& index, const std::atomic<bool>& stop);

} // namespace orvane
