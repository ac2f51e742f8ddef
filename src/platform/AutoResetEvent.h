// An auto-reset event: Signal lets one waiter through (or the next one to
// wait, if none is waiting yet) and the event then resets itself. Several
// signals before a wait count as one. Safe to use from any thread, including a
// sound device's callback thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace orvane {

class AutoResetEvent {
  public:
    AutoResetEvent() = default; // created not signalled
    AutoResetEvent(const AutoResetEvent&) = delete;
    AutoResetEvent& operator=(const AutoResetEvent&) = delete;

    void Signal();
    // Clears a signal that no wait has taken yet.
    void Reset();
    // Waits until signalled or until the time-out has passed. True when a
    // signal was taken, false on a time-out.
    bool Wait(std::chrono::milliseconds timeout);

  private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

} // namespace orvane
