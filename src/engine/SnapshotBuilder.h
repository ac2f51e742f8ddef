// The background pass that builds a movie's snapshots ahead of any seek, on
// one low-priority thread, and the index it fills. The player owns one and
// stops it whenever a playback ends; its destructor stops it too.
//
// Window's thread only (the player calls it); the thread it starts holds
// shared pointers to all it uses, so it never depends on this object's life
// beyond Stop, which joins it.
#pragma once

#include "container/TVMD.h"
#include "seek/RandomAccess.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace orvane {

class SnapshotBuilder {
  public:
    SnapshotBuilder() = default;
    ~SnapshotBuilder();
    SnapshotBuilder(const SnapshotBuilder&) = delete;
    SnapshotBuilder& operator=(const SnapshotBuilder&) = delete;

    // The snapshots of `movie`, made on first use and kept while it stays the
    // movie asked for (another movie starts a new index, stopping the pass).
    std::shared_ptr<SnapshotIndex> SnapshotsFor(const std::shared_ptr<TVMD>& movie);
    // Builds the snapshots of `movie` from where an earlier pass for the same
    // movie stopped. A pass still running is stopped first.
    void Start(const std::shared_ptr<TVMD>& movie);
    // Stops the pass at once (between two frames) and waits for it.
    void Stop();
    // Waits until the pass has ended; true when it has (or none runs).
    bool WaitForEnd(std::chrono::milliseconds timeout) const;

  private:
    std::thread thread_;
    std::shared_ptr<std::atomic<bool>> stop_;
    std::shared_ptr<std::atomic<bool>> ended_;
    // The movie the index belongs to; a movie freed since never matches, even
    // when a new one takes its address.
    std::weak_ptr<TVMD> movie_;
    std::shared_ptr<SnapshotIndex> index_;
};

} // namespace orvane
