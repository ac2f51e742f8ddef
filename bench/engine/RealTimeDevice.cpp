/*
 * Fakes a sound device's timing: Write queues a buffer, and a thread started by Open finishes each
 * in turn, marking it done and calling back once its playing time has passed. One mutex guards the
 * queue and both flags, and the condition variable wakes the thread on a write, a restart or a
 * close. Close, also run by the destructor, stops the thread and then finishes what is left in the
 * queue.
 */
#include "RealTimeDevice.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace orvane::bench {

namespace {

class RealTimeDevice final : public WaveDevice {
  public:
    ~RealTimeDevice() override { Close(); }

    bool Open(const WaveFormat& format, WaveCallback callback) override {
        // A zero rate is refused because Play divides each buffer's length by it.
        if (format.nAvgBytesPerSec == 0)
            return false;
        format_ = format;
        callback_ = std::move(callback);
        running_ = true;
        player_ = std::thread([this] { Play(); });
        return true;
    }

    void Write(WaveHeader& header) override {
        header.dwFlags.store((header.dwFlags.load() & ~kWaveHeaderDone) | kWaveHeaderInQueue);
        std::lock_guard lock(m_);
        queue_.push_back(&header);
        cv_.notify_all();
    }
    void Pause() override {
        std::lock_guard lock(m_);
        paused_ = true;
    }
    void Restart() override {
        std::lock_guard lock(m_);
        paused_ = false;
        cv_.notify_all();
    }
    void Reset() override {
        std::lock_guard lock(m_);
        while (!queue_.empty()) {
            Finish(*queue_.front());
            queue_.pop_front();
        }
    }
    void Close() override {
        {
            std::lock_guard lock(m_);
            // Returns when the device was never opened or is already closed, so the destructor's
            // call after an explicit Close does nothing.
            if (!running_)
                return;
            running_ = false;
            cv_.notify_all();
        }
        player_.join();
        Reset();
    }

  private:
    // The callback runs with m_ held, whether called from Play or from Reset.
    void Finish(WaveHeader& h) {
        h.dwFlags.store((h.dwFlags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone);
        callback_(WaveMessage::Done);
    }

    void Play() {
        std::unique_lock lock(m_);
        auto clock = std::chrono::steady_clock::now();
        while (running_) {
            if (paused_ || queue_.empty()) {
                cv_.wait(lock);
                clock = std::chrono::steady_clock::now();
                continue;
            }
            const auto length = std::chrono::microseconds(
                std::int64_t{queue_.front()->dwBufferLength} * 1000000 / format_.nAvgBytesPerSec);
            // The deadline builds on the previous one, not on now, so late wake-ups do not add up:
            // 8820 bytes at 88200 bytes a second adds 100000 µs.
            clock += length;
            // True means stopped or paused: the buffer stays queued, and after Restart its whole
            // length is timed again from then.
            if (cv_.wait_until(lock, clock, [&] { return !running_ || paused_; }))
                continue;
            // Reset may have emptied the queue during the wait.
            if (!queue_.empty()) {
                Finish(*queue_.front());
                queue_.pop_front();
            }
        }
    }

    WaveFormat format_;
    WaveCallback callback_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<WaveHeader*> queue_;
    bool paused_ = false;
    bool running_ = false;
    std::thread player_;
};

} // namespace

std::unique_ptr<WaveDevice> MakeRealTimeDevice() {
    return std::make_unique<RealTimeDevice>();
}

} // namespace orvane::bench
