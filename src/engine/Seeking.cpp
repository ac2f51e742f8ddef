#include "engine/Seeking.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

namespace orvane {

std::atomic<std::int32_t> ShownFrame{-1};

namespace {

// The background pass and the index it fills. The thread holds shared
// pointers to everything it uses, so it never depends on this object's life.
struct Builder {
    std::mutex lock;
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> stop;
    std::shared_ptr<std::atomic<bool>> ended;
    // The movie the index belongs to; a movie freed since never matches, even
    // when a new one takes its address.
    std::weak_ptr<TVMD> movie;
    std::shared_ptr<SnapshotIndex> index;

    void StopLocked() {
        if (stop)
            stop->store(true);
        if (thread.joinable())
            thread.join();
        stop.reset();
    }
    ~Builder() { StopLocked(); }
};

Builder& TheBuilder() {
    static Builder builder;
    return builder;
}

// The pass must never take time from playback: the lowest priority for this
// thread alone (on Linux a thread has its own nice value).
void LowerThisThreadsPriority() {
#ifdef __linux__
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
#endif
}

} // namespace

std::shared_ptr<SnapshotIndex> SnapshotsFor(const std::shared_ptr<TVMD>& movie) {
    if (!movie)
        return nullptr;
    Builder& b = TheBuilder();
    std::lock_guard lock(b.lock);
    if (b.movie.lock() != movie || !b.index) {
        b.StopLocked();
        b.movie = movie;
        b.index = std::make_shared<SnapshotIndex>(*movie);
    }
    return b.index;
}

void StartSnapshotBuilder(const std::shared_ptr<TVMD>& movie) {
    if (!movie)
        return;
    auto index = SnapshotsFor(movie);
    Builder& b = TheBuilder();
    std::lock_guard lock(b.lock);
    b.StopLocked();
    if (index->Complete())
        return;
    b.stop = std::make_shared<std::atomic<bool>>(false);
    b.ended = std::make_shared<std::atomic<bool>>(false);
    b.thread = std::thread([path = movie->Path(), index, stop = b.stop, ended = b.ended] {
        LowerThisThreadsPriority();
        BuildSnapshots(path, *index, *stop);
        ended->store(true);
    });
}

void StopSnapshotBuilder() {
    Builder& b = TheBuilder();
    std::lock_guard lock(b.lock);
    b.StopLocked();
}

bool WaitForSnapshotBuilder(std::chrono::milliseconds timeout) {
    std::shared_ptr<std::atomic<bool>> ended;
    {
        Builder& b = TheBuilder();
        std::lock_guard lock(b.lock);
        ended = b.ended;
    }
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (ended && !ended->load()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace orvane
