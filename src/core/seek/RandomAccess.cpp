/*
 * Seeks a movie to any frame by restoring the nearest stored DecodeState and decoding forward, and
 * builds the snapshots that make this quick. HandOverLog counts audio slot hand-overs the way a
 * run from frame 0 numbers them, so a seek can replay from the ring the slots still due before
 * frame N. SnapshotIndex keeps one snapshot every Interval() frames within a memory budget and
 * guards its slots with a mutex, so BuildSnapshots can fill it on one thread while SeekTo reads it
 * on another. SeekTo restores, decodes the frames up to N-1 with their sound going only to the
 * log, replays the pending slots, then decodes N with the caller's listener.
 */
#include "RandomAccess.h"

#include "container/VmdLayout.h"

#include <algorithm>

namespace orvane {

// A negative count becomes 0, and then Record ignores every slot; recent_ never grows past
// sliceCount_ entries, so its room is reserved once.
HandOverLog::HandOverLog(std::int32_t sliceCount)
    : sliceCount_(std::max(sliceCount, 0)),
      seenInFrame0_(static_cast<std::size_t>(std::max(sliceCount, 0))) {
    recent_.reserve(seenInFrame0_.size());
}

void HandOverLog::BeginFrame(std::int32_t frame) {
    inFrame0_ = frame == 0;
    // Entering frame 0 restarts the count and the seen flags; later frames only clear inFrame0_,
    // which turns off the repeat filter.
    if (inFrame0_) {
        count_ = 0;
        recent_.clear();
        std::fill(seenInFrame0_.begin(), seenInFrame0_.end(), false);
    }
}

void HandOverLog::Record(std::int32_t slot) {
    if (sliceCount_ == 0 || slot < 0 || slot >= sliceCount_)
        return;
    if (inFrame0_) {
        if (seenInFrame0_[static_cast<std::size_t>(slot)])
            return; // still queued on the held device: it plays once
        seenInFrame0_[static_cast<std::size_t>(slot)] = true;
    }
    ++count_;
    // Drops the oldest entry so recent_ holds the slots of the last sliceCount_ counted
    // hand-overs, oldest first.
    if (recent_.size() == static_cast<std::size_t>(sliceCount_))
        recent_.erase(recent_.begin());
    recent_.push_back(slot);
}

std::vector<std::int32_t> HandOverLog::Pending(std::int32_t frame) const {
    std::vector<std::int32_t> slots;
    if (frame <= 0 || count_ <= static_cast<std::uint64_t>(frame))
        return slots;
    // Hand-overs frame..count_-1 are still due, capped at what recent_ holds. Example with 4
    // slots: frame 0 hands over 0,1,2, frame 1 hands over 3, frame 2 hands over 0; count_ is 5,
    // recent_ is [1,2,3,0], and Pending(3) takes the last 5-3=2 entries, slots 3 then 0.
    const std::size_t pending = static_cast<std::size_t>(
        std::min<std::uint64_t>(count_ - static_cast<std::uint64_t>(frame), recent_.size()));
    // A slot that comes twice keeps only its first place.
    for (auto it = recent_.end() - static_cast<std::ptrdiff_t>(pending); it != recent_.end(); ++it)
        if (std::find(slots.begin(), slots.end(), *it) == slots.end())
            slots.push_back(*it);
    return slots;
}

std::size_t HandOverLog::Bytes() const {
    // The seen flags are counted at one bit each, rounded up to whole bytes.
    return recent_.capacity() * sizeof(std::int32_t) + (seenInFrame0_.size() + 7) / 8;
}

std::size_t DecodeSnapshot::Bytes() const {
    // state.Bytes() already includes sizeof(DecodeState), so that size is taken off sizeof(*this)
    // to avoid counting it twice.
    return sizeof(*this) - sizeof(state) + state.Bytes() + handOvers.Bytes();
}

DecodeSnapshot TakeSnapshot(const TVMD& movie, std::int32_t frame, const HandOverLog& log) {
    return DecodeSnapshot{frame, movie.State(), log};
}

SnapshotIndex::SnapshotIndex(const TVMD& movie, std::uint64_t budgetBytes)
    : frameCount_(std::max(movie.GetFrameCount(), 0)) {
    // What one snapshot costs, DecodeSnapshot::Bytes and the index's pointer.
    const std::uint64_t slices = static_cast<std::uint64_t>(std::max(movie.GetSliceCount(), 0));
    // Mirrors DecodeSnapshot::Bytes for this movie's shape, plus 64 bytes for the index's pointer.
    const std::uint64_t each = sizeof(DecodeSnapshot) + movie.State().FrameBuffer.size() +
                               movie.State().AudioRing.size() + slices * sizeof(std::int32_t) +
                               (slices + 7) / 8 + 64;
    const std::uint64_t fits = std::max<std::uint64_t>(budgetBytes / each, 1);
    // Frame 0 needs no snapshot: frames 1..FrameCount-1 share the budget.
    const std::uint64_t frames = static_cast<std::uint64_t>(std::max(frameCount_ - 1, 1));
    // Example: a 64 MiB budget with each = 102400 gives fits = 655; for 1000 frames, frames = 999
    // and interval_ = ceil(999/655) = 2.
    interval_ = static_cast<std::int32_t>(std::max<std::uint64_t>((frames + fits - 1) / fits, 1));
    slots_.resize(static_cast<std::size_t>(frameCount_ / interval_ + 1));
    // Counts the multiples of interval_ in 1..frameCount_-1; with the example above, slots_ has
    // 501 entries and wanted_ is 499 (frames 2, 4, ..., 998).
    wanted_ = frameCount_ > 1 ? static_cast<std::size_t>((frameCount_ - 1) / interval_) : 0;
}

bool SnapshotIndex::Wants(std::int32_t frame) const {
    // Only frames 1..frameCount_-1 that are multiples of interval_ own a slot, and slot 0 is never
    // used.
    if (frame <= 0 || frame >= frameCount_ || frame % interval_ != 0)
        return false;
    std::lock_guard lock(lock_);
    return !slots_[static_cast<std::size_t>(frame / interval_)];
}

void SnapshotIndex::Store(DecodeSnapshot snapshot) {
    if (snapshot.frame <= 0 || snapshot.frame >= frameCount_ || snapshot.frame % interval_ != 0)
        return;
    // The shared_ptr and its byte count are built before locking, which keeps the locked section
    // short.
    auto stored = std::make_shared<const DecodeSnapshot>(std::move(snapshot));
    const std::size_t bytes = stored->Bytes();
    std::lock_guard lock(lock_);
    auto& slot = slots_[static_cast<std::size_t>(stored->frame / interval_)];
    // The first snapshot stored for a slot wins; a later one is dropped and the counters stay
    // unchanged.
    if (slot)
        return;
    slot = std::move(stored);
    ++stored_;
    storedBytes_ += bytes;
}

std::shared_ptr<const DecodeSnapshot> SnapshotIndex::AtOrBefore(std::int32_t frame) const {
    if (frame <= 0)
        return nullptr;
    std::lock_guard lock(lock_);
    // Walks down from the frame's slot, clamped to the last frame, and stops before slot 0; an
    // empty slot is passed over for an earlier one.
    for (std::size_t i = static_cast<std::size_t>(std::min(frame, frameCount_ - 1) / interval_);
         i > 0; --i)
        if (slots_[i])
            return slots_[i];
    return nullptr;
}

bool SnapshotIndex::Complete() const {
    std::lock_guard lock(lock_);
    // stored_ rises only on a first store, so equality means every wanted slot is filled.
    return stored_ == wanted_;
}

std::uint64_t SnapshotIndex::StoredBytes() const {
    std::lock_guard lock(lock_);
    return storedBytes_;
}

namespace {

// Restores the nearest state at or before `n` and returns the frame it is before.
std::int32_t RestoreNearest(TVMD& movie, SnapshotIndex* index, std::int32_t n, HandOverLog& log) {
    auto snapshot = index ? index->AtOrBefore(n) : nullptr;
    // A snapshot of another movie's shape is of no use here.
    if (snapshot && (snapshot->state.FrameBuffer.size() != movie.State().FrameBuffer.size() ||
                     snapshot->state.AudioRing.size() != movie.State().AudioRing.size()))
        snapshot = nullptr;
    // With no usable snapshot, the run starts at frame 0 from ResetState with an empty log sized
    // for the movie's slots.
    if (!snapshot) {
        movie.ResetState();
        log = HandOverLog(movie.GetSliceCount());
        return 0;
    }
    movie.RestoreState(snapshot->state);
    log = snapshot->handOvers;
    // A snapshot holds the state before its frame, so that frame is the first one still to decode.
    return snapshot->frame;
}

// Stands in front of the outer listener's KeepDecoding: once that has said
// stop, the answer stays stop, so a frame that a stop cut short is never
// taken for a whole one, whatever the outer check says later.
class StopLatch {
  public:
    explicit StopLatch(const DecodeListener& outer) : outer_(outer) {}

    bool Keep() {
        // Once stopped, the outer check is never asked again.
        if (!stopped_ && outer_.KeepDecoding && !outer_.KeepDecoding())
            stopped_ = true;
        return !stopped_;
    }

  private:
    const DecodeListener& outer_;
    bool stopped_ = false;
};

// Decodes frames from..to-1 with every hand-over going only to `log`,
// storing the snapshots the index wants on the way. False when the latch
// said stop: the state is then part of the way and nothing more is stored.
bool DecodeForward(TVMD& movie, SnapshotIndex* index, std::int32_t from, std::int32_t to,
                   HandOverLog& log, const DecodeListener& outer, StopLatch& latch) {
    DecodeListener forward;
    // The forward frames' sound is only counted here; the caller hears it later through Pending,
    // from the ring as it stands before n.
    forward.OnAudioSlice = [&log](std::int32_t slot, std::int32_t, const std::uint8_t*) {
        log.Record(slot);
    };
    forward.OnPart = outer.OnPart;
    forward.KeepDecoding = [&latch] { return latch.Keep(); };
    for (std::int32_t f = from; f < to; ++f) {
        // Asked before the snapshot: the frames before f are all whole.
        if (!latch.Keep())
            break;
        // Taken before BeginFrame and DecodeFrame of f, so it holds the state and log left by
        // frames 0..f-1.
        if (index && index->Wants(f))
            index->Store(TakeSnapshot(movie, f, log));
        log.BeginFrame(f);
        movie.DecodeFrame(f, forward);
    }
    // Asked again so that a stop during the last DecodeFrame, which the latch remembers, still
    // gives false.
    return latch.Keep();
}

} // namespace

bool SeekTo(TVMD& movie, SnapshotIndex* index, std::int32_t n, const DecodeListener& listener) {
    if (n < 0 || n >= movie.GetFrameCount())
        return true;
    StopLatch latch(listener);
    // Has no slots until RestoreNearest replaces it.
    HandOverLog log;
    const std::int32_t from = RestoreNearest(movie, index, n, log);
    if (!DecodeForward(movie, index, from, n, log, listener, latch))
        return false;
    if (listener.OnAudioSlice && movie.HasSound()) {
        const std::size_t slotBytes = static_cast<std::size_t>(movie.GetSlotBytes());
        const std::span<const std::uint8_t> ring = movie.GetAudioRing();
        // Each pending slot is read from the ring at slot * GetSlotBytes().
        for (const std::int32_t slot : log.Pending(n))
            listener.OnAudioSlice(slot, movie.GetSlotBytes(),
                                  ring.data() + static_cast<std::size_t>(slot) * slotBytes);
    }
    DecodeListener last = listener;
    // Frame n reaches the caller's own callbacks, but its stop check goes through the latch, so a
    // stop during frame n makes the result false.
    last.KeepDecoding = [&latch] { return latch.Keep(); };
    movie.DecodeFrame(n, last);
    return latch.Keep();
}

void DecodeRange(TVMD& movie, SnapshotIndex* index, std::int32_t from, std::int32_t to,
                 const DecodeListener& listener,
                 const std::function<void(std::int32_t frame)>& onFrame) {
    // to is clamped to the last frame; a negative from, or one past to, decodes nothing.
    to = std::min(to, movie.GetFrameCount() - 1);
    if (from < 0 || from > to)
        return;
    if (!SeekTo(movie, index, from, listener))
        return;
    if (onFrame)
        onFrame(from);
    // Later frames use the caller's listener exactly as given, and no snapshots are stored for
    // them.
    for (std::int32_t f = from + 1; f <= to; ++f) {
        movie.DecodeFrame(f, listener);
        if (onFrame)
            onFrame(f);
    }
}

bool BuildSnapshots(const std::string& path, SnapshotIndex& index, const std::atomic<bool>& stop) {
    try {
        TVMD movie(path);
        // The build is refused when the header fails or the frame count differs from the index's.
        if (!movie.LoadHeader() || movie.GetFrameCount() != index.FrameCount())
            return false;
        HandOverLog log;
        // Asking at FrameCount() clamps to the last frame, so the build resumes at the last stored
        // snapshot, or at frame 0 when there is none.
        std::int32_t f = RestoreNearest(movie, &index, index.FrameCount(), log);
        DecodeListener listener;
        listener.OnAudioSlice = [&log](std::int32_t slot, std::int32_t, const std::uint8_t*) {
            log.Record(slot);
        };
        for (; f < index.FrameCount(); ++f) {
            // A relaxed read is enough because the flag only decides when to stop between frames.
            if (stop.load(std::memory_order_relaxed))
                return false;
            if (index.Wants(f))
                index.Store(TakeSnapshot(movie, f, log));
            log.BeginFrame(f);
            movie.DecodeFrame(f, listener);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace orvane
