/*
 * Frame() copies each frame into a Job and pushes it onto a short queue, which the worker threads
 * started by Begin() drain, each writing its PNG outside the lock. Workers record each path
 * written, or only the first failure, which then stops both workers and Frame(). Commit() waits
 * until nothing is queued or being written, then stops the workers and keeps the files. Without a
 * Commit() the destructor removes them. RemoveOnSignal and KeepOnSignal keep the interrupted-run
 * cleanup in step with what would be removed.
 */
#include "PngFrames.h"

#include "ExitCleanly.h"
#include "ExportOptions.h"
#include "PngWriter.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>

namespace orvane {

PngFrames::~PngFrames() {
    // Workers are stopped first so that none adds a file to written_ after the removal loop has
    // run.
    Stop();
    if (committed_)
        return;
    std::error_code ec;
    for (const std::string& f : written_) {
        std::filesystem::remove(f, ec);
        KeepOnSignal(f);
    }
    // A folder that existed before Begin() is never removed, even when it is empty.
    if (madeDir_) {
        std::filesystem::remove(dir_, ec); // only when it is empty
        KeepOnSignal(dir_);
    }
}

std::string PngFrames::FrameFileName(const std::string& dir, std::int32_t n) {
    char name[32];
    // %05d pads to five digits, so frame 42 becomes frame_00042.png. Larger numbers only grow
    // wider, and the 32 bytes fit any int.
    std::snprintf(name, sizeof name, "frame_%05d.png", static_cast<int>(n));
    return (std::filesystem::path(dir) / name).string();
}

Result<> PngFrames::Begin(const OutputSetup& setup) {
    dir_ = setup.path;
    level_ = setup.options.pngLevel;
    // With zero workers nothing would drain the queue and Frame() would wait forever, so there is
    // always at least one.
    threads_ = std::max(1u, setup.options.pngThreads);
    std::error_code ec;
    RemoveOnSignal(dir_); // removed only when empty, and kept when it was there before
    madeDir_ = std::filesystem::create_directory(dir_, ec);
    // create_directory gives false when the folder was already there, so that folder is withdrawn
    // from removal on interruption.
    if (!madeDir_)
        KeepOnSignal(dir_);
    if (ec)
        return SystemFailure(dir_, "cannot be written", ec.value());
    // A plain file at that path makes create_directory give false without an error code, so it is
    // caught here.
    if (!std::filesystem::is_directory(dir_, ec))
        return SystemFailure(dir_, "cannot be written", ENOTDIR);
    for (unsigned i = 0; i < threads_; ++i)
        workers_.emplace_back(&PngFrames::Work, this);
    return {};
}

Result<> PngFrames::Frame(const ExportFrame& frame) {
    if (frame.width <= 0 || frame.height <= 0)
        return {}; // a movie without a picture has no frames to show
    Job job{FrameFileName(dir_, frame.number), {}, frame.width, frame.height, frame.palette};
    job.indices.assign(frame.indices, frame.indices + static_cast<std::size_t>(frame.width) *
                                                          static_cast<std::size_t>(frame.height));
    std::unique_lock lock(mutex_);
    // A short queue keeps the memory small and the workers fed.
    changed_.wait(lock, [&] { return queue_.size() < 2 * threads_ || failure_; });
    // A worker's failure also ends the wait, so no more frames are queued and the caller gets the
    // first failure. With 4 threads at most 8 jobs wait.
    if (failure_)
        return *failure_;
    queue_.push_back(std::move(job));
    changed_.notify_all();
    return {};
}

Result<> PngFrames::Commit() {
    {
        std::unique_lock lock(mutex_);
        // busy_ counts jobs already taken off the queue but still being written, so an empty queue
        // alone is not enough.
        changed_.wait(lock, [&] { return (queue_.empty() && busy_ == 0) || failure_; });
        if (failure_)
            return *failure_;
    }
    Stop();
    committed_ = true;
    for (const std::string& f : written_)
        KeepOnSignal(f);
    if (madeDir_)
        KeepOnSignal(dir_);
    return {};
}

// This can be called twice, from Commit() and from the destructor. The second call joins nothing
// because workers_ has been cleared.
void PngFrames::Stop() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        changed_.notify_all();
    }
    for (std::thread& t : workers_)
        t.join();
    workers_.clear();
}

void PngFrames::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
        // When stopping, the jobs still queued are written first. After a failure, workers return
        // and leave the rest unwritten.
        if (queue_.empty() || failure_)
            return;
        Job job = std::move(queue_.front());
        queue_.pop_front();
        ++busy_;
        // This wakes a Frame() that is waiting for room in the queue.
        changed_.notify_all();
        // The lock is released while compressing so that workers run in parallel and Frame() can
        // keep queuing.
        lock.unlock();
        const IndexedPicture picture{job.indices.data(), job.width, job.height, &job.palette};
        // Listed before it exists: an interrupted run removes it even when
        // the signal comes as it is renamed into place.
        RemoveOnSignal(job.path);
        const Result<> written = WritePalettePng(job.path, picture, level_);
        lock.lock();
        --busy_;
        if (written) {
            written_.push_back(job.path);
        } else {
            KeepOnSignal(job.path);
            if (!failure_)
                failure_ = written.Error();
        }
        // This wakes Commit(), which is waiting for busy_ to reach zero, and Frame(), which is
        // waiting on a failure.
        changed_.notify_all();
    }
}

std::unique_ptr<ExportOutput> MakePngOutput() {
    return std::make_unique<PngFrames>();
}

} // namespace orvane
