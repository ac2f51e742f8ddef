/*
 * Runs one thread per track that lays out the text of the newest frame asked for. Lay stores a job
 * under the mutex and wakes Run, which takes it and renders outside the lock. Run then stores the
 * result in done_ and calls ready, after which Take hands the result over once. A job replaced
 * before Run takes it is never laid out. Cues whose rendering took longer than the frame budget
 * are remembered, and frames showing them yield an empty layer.
 */
#include "SubtitleWorker.h"

#include "platform/MessageBox.h"
#include "subtitles/SubtitleLimits.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace orvane {

SubtitleWorker::SubtitleWorker(std::unique_ptr<subtitles::SubtitleTrack> track, MessageBoxes& boxes,
                               std::function<void()> ready)
    : track_(std::move(track)), boxes_(boxes), ready_(std::move(ready)) {
    // The events are copied before the thread starts and are not written afterwards, so
    // ActiveEvents can read events_ from either thread without the lock.
    for (std::size_t i = 0; i < track_->EventCount(); ++i)
        events_.push_back(track_->Event(i));
    thread_ = std::thread([this] { Run(); });
}

SubtitleWorker::~SubtitleWorker() {
    Stop();
    thread_.join();
}

void SubtitleWorker::Lay(const Job& job) {
    {
        std::lock_guard lock(mutex_);
        job_ = job;
    }
    wake_.notify_one();
}

std::optional<SubtitleWorker::Done> SubtitleWorker::Take() {
    std::lock_guard lock(mutex_);
    // Leaves done_ empty, so each result is handed over at most once.
    return std::exchange(done_, std::nullopt);
}

bool SubtitleWorker::Busy() const {
    std::lock_guard lock(mutex_);
    return busy_;
}

std::vector<std::size_t> SubtitleWorker::ActiveEvents(std::int64_t ms) const {
    std::vector<std::size_t> active;
    for (std::size_t i = 0; i < events_.size(); ++i)
        if (events_[i].startMs <= ms && ms < events_[i].endMs)
            active.push_back(i);
    return active;
}

void SubtitleWorker::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
}

bool SubtitleWorker::Stopped() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

void SubtitleWorker::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || job_; });
        if (stop_)
            break;
        // Taking the job clears job_, so a Lay during rendering queues just one newer job.
        const Job job = *std::exchange(job_, std::nullopt);
        busy_ = true;
        lock.unlock();

        Done done{job, {}};
        const auto active = ActiveEvents(job.ms);
        const bool skip = std::any_of(active.begin(), active.end(),
                                      [&](std::size_t e) { return costly_.count(e) > 0; });
        // A frame with no active cue, or with one already found too costly, keeps the empty layer
        // without calling Render.
        if (!skip && !active.empty()) {
            const subtitles::TextLayer& layer = track_->Render(job.ms, job.width, job.height);
            const auto took =
                std::chrono::duration_cast<std::chrono::milliseconds>(track_->LastRenderTime())
                    .count();
            if (took > subtitles::kFrameBudgetMs) {
                costly_.insert(active.begin(), active.end());
                std::string cues;
                for (std::size_t e : active)
                    cues += (cues.empty() ? "" : ", ") + track_->Describe(e);
                // Handed to the window's thread; returns at once.
                boxes_.Show(track_->Name() + ": " + cues + " is too costly to draw (" +
                                std::to_string(took) + " ms for one frame, above the limit of " +
                                std::to_string(subtitles::kFrameBudgetMs) +
                                " ms): the frames showing it show no text",
                            "Subtitles", MessageIcon::Error);
            } else {
                done.layer = layer;
            }
        }

        lock.lock();
        busy_ = false;
        done_ = std::move(done);
        // ready is called with the mutex released, so a callback that calls Take or Busy on this
        // thread does not deadlock on the non-recursive mutex.
        lock.unlock();
        ready_();
        lock.lock();
    }
    stopped_ = true;
}

} // namespace orvane
