/*
 * Keeps a flag under the mutex, with a condition variable to wake one waiter.
 */
#include "platform/AutoResetEvent.h"

namespace orvane {

void AutoResetEvent::Signal() {
    {
        std::lock_guard lock(mutex_);
        signalled_ = true;
    }
    cv_.notify_one();
}

void AutoResetEvent::Reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool AutoResetEvent::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!cv_.wait_for(lock, timeout, [this] { return signalled_; }))
        return false;
    // Taking the signal clears it, so each Signal releases at most one Wait.
    signalled_ = false;
    return true;
}

} // namespace orvane
