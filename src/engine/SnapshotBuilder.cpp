/*
 * Runs at most one background thread that fills a movie's SnapshotIndex. SnapshotsFor keeps one
 * index while the same movie is asked for, Start stops any earlier pass before it launches
 * another, and Stop sets the pass's stop flag and joins it. The thread captures shared pointers to
 * the index and both flags, so it never reaches into the builder's own members.
 */
#include "engine/SnapshotBuilder.h"

#include <sys/resource.h>
#include <unistd.h>

namespace orvane {

namespace {

// The pass must never take time from playback: the lowest priority for this
// thread alone (on Linux a thread has its own nice value).
void LowerThisThreadsPriority() {
#ifdef __linux__
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
#endif
}

} // namespace

SnapshotBuilder::~SnapshotBuilder() {
    Stop();
}

std::shared_ptr<SnapshotIndex> SnapshotBuilder::SnapshotsFor(const std::shared_ptr<TVMD>& movie) {
    if (!movie)
        return nullptr;
    // A movie freed since gives a null lock(), so a new movie at the same address still gets a new
    // index.
    if (movie_.lock() != movie || !index_) {
        Stop();
        movie_ = movie;
        index_ = std::make_shared<SnapshotIndex>(*movie);
    }
    return index_;
}

void SnapshotBuilder::Start(const std::shared_ptr<TVMD>& movie) {
    if (!movie)
        return;
    auto index = SnapshotsFor(movie);
    // A no-op when SnapshotsFor has just stopped the pass, since the thread is then joined and
    // stop_ is null.
    Stop();
    if (index->Complete())
        return;
    stop_ = std::make_shared<std::atomic<bool>>(false);
    ended_ = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([path = movie->Path(), index, stop = stop_, ended = ended_] {
        LowerThisThreadsPriority();
        BuildSnapshots(path, *index, *stop);
        ended->store(true);
    });
}

void SnapshotBuilder::Stop() {
    if (stop_)
        stop_->store(true);
    if (thread_.joinable())
        thread_.join();
    // ended_ is kept, so WaitForEnd after a Stop reports that the joined pass has ended.
    stop_.reset();
}

bool SnapshotBuilder::WaitForEnd(std::chrono::milliseconds timeout) const {
    const auto end = std::chrono::steady_clock::now() + timeout;
    // With no pass ever started (ended_ null) this returns true at once; otherwise it polls every
    // 5 ms.
    while (ended_ && !ended_->load()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace orvane
