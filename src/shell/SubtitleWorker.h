// Lays subtitle text out off the window's thread. libass cannot be
// interrupted, and a frame's text may take long to lay out even within the
// limits a track was checked against: the window asks for a frame's text and
// paints what is ready, never waiting on libass.
//
// One worker thread per track, which owns the track. Lay() replaces the job
// not yet begun (only the newest frame matters); when a job is done, `ready`
// is called on the worker's thread and Take() hands the text over. A frame
// whose text took longer than kFrameBudgetMs is shown without it: one note
// names the cue, and frames showing that cue are not laid out again.
//
// Lay, Take, Busy, Events and Stop from one thread (the window's); the
// destructor stops the thread and waits for the frame being laid out.
#pragma once

#include "subtitles/SubtitleTrack.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <vector>

namespace orvane {

class MessageBoxes;

class SubtitleWorker {
  public:
    struct Job {
        std::int32_t frame = -1;
        std::int64_t ms = 0;
        int width = 0, height = 0;
        bool operator==(const Job&) const = default;
    };
    struct Done {
        Job job;
        subtitles::TextLayer layer; // empty when the frame shows no text (or too costly)
    };

    // A cue too costly to draw is named in a box of `boxes`, which outlives
    // the worker.
    SubtitleWorker(std::unique_ptr<subtitles::SubtitleTrack> track, MessageBoxes& boxes,
                   std::function<void()> ready);
    ~SubtitleWorker();
    SubtitleWorker(const SubtitleWorker&) = delete;
    SubtitleWorker& operator=(const SubtitleWorker&) = delete;

    void Lay(const Job& job);
    std::optional<Done> Take();
    // True while a frame's text is being laid out.
    bool Busy() const;
    // The track's events, for the window's thread.
    const std::vector<subtitles::SubtitleEvent>& Events() const { return events_; }
    // The events showing at `ms`, in file order.
    std::vector<std::size_t> ActiveEvents(std::int64_t ms) const;
    // Asks the thread to end after the frame it is laying out; returns at once.
    void Stop();
    // True once the thread has ended (after Stop).
    bool Stopped() const;

  private:
    void Run();

    std::unique_ptr<subtitles::SubtitleTrack> track_; // the worker's thread only
    MessageBoxes& boxes_;
    std::function<void()> ready_;
    std::vector<subtitles::SubtitleEvent> events_;
    std::set<std::size_t> costly_; // the worker's thread only

    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> job_;
    std::optional<Done> done_;
    bool busy_ = false;
    bool stop_ = false;
    bool stopped_ = false;
    std::thread thread_; // last: started once the rest is ready
};

} // namespace orvane
