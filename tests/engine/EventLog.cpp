/*
 * Keeps an append-only list of event strings that several threads share; every access holds the
 * mutex. Add notifies waiters only after releasing the lock, and WaitForCount recounts the whole
 * list each time it wakes.
 */
#include "EventLog.h"

#include <algorithm>

namespace orvane::testing {

void EventLog::Add(std::string event) {
    {
        std::lock_guard lock(mutex_);
        events_.push_back(std::move(event));
    }
    changed_.notify_all();
}

std::vector<std::string> EventLog::Events() const {
    std::lock_guard lock(mutex_);
    return events_;
}

std::size_t EventLog::Count(const std::string& event) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event));
}

bool EventLog::WaitForCount(const std::string& event, std::size_t n,
                            std::chrono::milliseconds timeout) const {
    std::unique_lock lock(mutex_);
    // Returns false if the timeout passes while the count is still below n. Returns true at once
    // if the count is already reached.
    return changed_.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count(events_.begin(), events_.end(), event)) >= n;
    });
}

} // namespace orvane::testing
