#include "RandomAccess.h"

#include "container/VmdLayout.h"

#include <algorithm>
#include <cstring>

namespace orvane {

HandOverLog::HandOverLog(std::int32_t sliceCount)
    : sliceCount_(std::max(sliceCount, 0)),
      seenInFrame0_(static_cast<std::size_t>(std::max(sliceCount, 0))) {
    recent_.reserve(seenInFrame0_.size());
}

void HandOverLog::BeginFrame(std::int32_t frame) {
    inFrame0_ = frame == 0;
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
    if (recent_.size() == static_cast<std::size_t>(sliceCount_))
        recent_.erase(recent_.begin());
    recent_.push_back(slot);
}

std::vector<std::int32_t> HandOverLog::Pending(std::int32_t frame) const {
    std::vector<std::int32_t> slots;
    if (frame <= 0 || count_ <= static_cast<std::uint64_t>(frame))
        return slots;
    const std::size_t pending = static_cast<std::size_t>(
        std::min<std::uint64_t>(count_ - static_cast<std::uint64_t>(frame), recent_.size()));
    for (auto it = recent_.end() - static_cast<std::ptrdiff_t>(pending); it != recent_.end(); ++it)
        if (std::find(slots.begin(), slots.end(), *it) == slots.end())
            slots.push_back(*it);
    return slots;
}

std::size_t HandOverLog::Bytes() const {
    return recent_.capacity() * sizeof(std::int32_t) + (seenInFrame0_.size() + 7) / 8;
}

std::size_t DecodeSnapshot::Bytes() const {
    return sizeof(*this) + image.capacity() + ring.capacity() + handOvers.Bytes();
}

DecodeSnapshot TakeSnapshot(const TVMD& movie, std::int32_t frame, const HandOverLog& log) {
    DecodeSnapshot s;
    s.frame = frame;
    s.image.assign(movie.FrameBuffer.data(), movie.FrameBuffer.data() + movie.FrameBuffer.size());
    s.palette = movie.Palette->Entries;
    s.ring.assign(movie.AudioRing.data(), movie.AudioRing.data() + movie.AudioRing.size());
    s.slot = movie.AudioSlot;
    s.predictorL = movie.PredictorL;
    s.predictorR = movie.PredictorR;
    s.handOvers = log;
    return s;
}

void RestoreSnapshot(TVMD& movie, const DecodeSnapshot& s) {
    if (s.image.size() == movie.FrameBuffer.size() && !s.image.empty())
        std::memcpy(movie.FrameBuffer.data(), s.image.data(), s.image.size());
    movie.Palette->Entries = s.palette;
    if (s.ring.size() == movie.AudioRing.size() && !s.ring.empty())
        std::memcpy(movie.AudioRing.data(), s.ring.data(), s.ring.size());
    movie.AudioSlot = s.slot;
    movie.PredictorL = s.predictorL;
    movie.PredictorR = s.predictorR;
}

void ResetDecodeState(TVMD& movie) {
    if (!movie.FrameBuffer.empty())
        std::memset(movie.FrameBuffer.data(), 0, movie.FrameBuffer.size());
    movie.Palette->SetEntries(0, 256, 0, &movie.Facts().Header[vmd::kPaletteData]);
    if (!movie.AudioRing.empty())
        std::memset(movie.AudioRing.data(), 0, movie.AudioRing.size());
    movie.AudioSlot = 0;
    movie.PredictorL = 0;
    movie.PredictorR = 0;
}

SnapshotIndex::SnapshotIndex(const TVMD& movie, std::uint64_t budgetBytes)
    : frameCount_(std::max(movie.GetFrameCount(), 0)) {
    // What one snapshot costs, DecodeSnapshot::Bytes and the index's pointer.
    const std::uint64_t slices = static_cast<std::uint64_t>(std::max(movie.GetSliceCount(), 0));
    const std::uint64_t each = sizeof(DecodeSnapshot) + movie.FrameBuffer.size() +
                               movie.AudioRing.size() + slices * sizeof(std::int32_t) +
                               (slices + 7) / 8 + 64;
    const std::uint64_t fits = std::max<std::uint64_t>(budgetBytes / each, 1);
    // Frame 0 needs no snapshot: frames 1..FrameCount-1 share the budget.
    const std::uint64_t frames = static_cast<std::uint64_t>(std::max(frameCount_ - 1, 1));
    interval_ = static_cast<std::int32_t>(std::max<std::uint64_t>((frames + fits - 1) / fits, 1));
    slots_.resize(static_cast<std::size_t>(frameCount_ / interval_ + 1));
    wanted_ = frameCount_ > 1 ? static_cast<std::size_t>((frameCount_ - 1) / interval_) : 0;
}

bool SnapshotIndex::Wants(std::int32_t frame) const {
    if (frame <= 0 || frame >= frameCount_ || frame % interval_ != 0)
        return false;
    std::lock_guard lock(lock_);
    return !slots_[static_cast<std::size_t>(frame / interval_)];
}

void SnapshotIndex::Store(DecodeSnapshot snapshot) {
    if (snapshot.frame <= 0 || snapshot.frame >= frameCount_ || snapshot.frame % interval_ != 0)
        return;
    auto stored = std::make_shared<const DecodeSnapshot>(std::move(snapshot));
    const std::size_t bytes = stored->Bytes();
    std::lock_guard lock(lock_);
    auto& slot = slots_[static_cast<std::size_t>(stored->frame / interval_)];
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
    for (std::size_t i = static_cast<std::size_t>(std::min(frame, frameCount_ - 1) / interval_);
         i > 0; --i)
        if (slots_[i])
            return slots_[i];
    return nullptr;
}

bool SnapshotIndex::Complete() const {
    std::lock_guard lock(lock_);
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
    if (snapshot && (snapshot->image.size() != movie.FrameBuffer.size() ||
                     snapshot->ring.size() != movie.AudioRing.size()))
        snapshot = nullptr;
    if (!snapshot) {
        ResetDecodeState(movie);
        log = HandOverLog(movie.GetSliceCount());
        return 0;
    }
    RestoreSnapshot(movie, *snapshot);
    log = snapshot->handOvers;
    return snapshot->frame;
}

// Decodes frames from..to-1 with every hand-over going only to `log`,
// storing the snapshots the index wants on the way.
void DecodeForward(TVMD& movie, SnapshotIndex* index, std::int32_t from, std::int32_t to,
                   HandOverLog& log) {
    AudioSliceHook hook = std::move(movie.OnAudioSlice);
    movie.OnAudioSlice = [&log](std::int32_t slot, std::int32_t, std::uint8_t*) {
        log.Record(slot);
    };
    try {
        for (std::int32_t f = from; f < to; ++f) {
            if (index && index->Wants(f))
                index->Store(TakeSnapshot(movie, f, log));
            log.BeginFrame(f);
            movie.DecodeFrame(f);
        }
    } catch (...) {
        movie.OnAudioSlice = std::move(hook);
        throw;
    }
    movie.OnAudioSlice = std::move(hook);
}

} // namespace

void SeekTo(TVMD& movie, SnapshotIndex* index, std::int32_t n) {
    if (n < 0 || n >= movie.GetFrameCount())
        return;
    HandOverLog log;
    const std::int32_t from = RestoreNearest(movie, index, n, log);
    DecodeForward(movie, index, from, n, log);
    if (movie.OnAudioSlice && movie.HasSound()) {
        const std::int32_t slotBytes = movie.GetSlotBytes();
        for (const std::int32_t slot : log.Pending(n))
            movie.OnAudioSlice(slot, slotBytes,
                               movie.AudioRing.data() + static_cast<std::size_t>(slot) *
                                                            static_cast<std::size_t>(slotBytes));
    }
    movie.DecodeFrame(n);
}

void DecodeRange(TVMD& movie, SnapshotIndex* index, std::int32_t from, std::int32_t to,
                 const std::function<void(std::int32_t frame)>& onFrame) {
    to = std::min(to, movie.GetFrameCount() - 1);
    if (from < 0 || from > to)
        return;
    SeekTo(movie, index, from);
    if (onFrame)
        onFrame(from);
    for (std::int32_t f = from + 1; f <= to; ++f) {
        movie.DecodeFrame(f);
        if (onFrame)
            onFrame(f);
    }
}

bool BuildSnapshots(const std::string& path, SnapshotIndex& index, const std::atomic<bool>& stop) {
    try {
        TVMD movie(path);
        if (!movie.LoadHeader() || movie.GetFrameCount() != index.FrameCount())
            return false;
        HandOverLog log;
        std::int32_t f = RestoreNearest(movie, &index, index.FrameCount(), log);
        movie.OnAudioSlice = [&log](std::int32_t slot, std::int32_t, std::uint8_t*) {
            log.Record(slot);
        };
        for (; f < index.FrameCount(); ++f) {
            if (stop.load(std::memory_order_relaxed))
                return false;
            if (index.Wants(f))
                index.Store(TakeSnapshot(movie, f, log));
            log.BeginFrame(f);
            movie.DecodeFrame(f);
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace orvane
