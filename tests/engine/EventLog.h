// A record of what the engine did to its window and its sound device, in the
// order it happened, shared by the fakes and read by the tests from another
// thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::testing {

class EventLog {
  public:
    void Add(std::string event);
    std::vector<std::string> Events() const;
    // Events equal to `event`.
    std::size_t Count(const std::string& event) const;
    // Waits until `event` has been logged at least n times.
    bool WaitForCount(const std::string& event, std::size_t n,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<std::string> events_;
};

} // namespace orvane::testing
