/*
 * Each FakeWaveDevice keeps no state of its own and works on the shared FakeDeviceControl under
 * its mutex, so the state outlives devices the engine destroys. Write marks a header as queued and
 * keeps a copy of its bytes. Complete and Reset pop the oldest headers, mark them done and call
 * the engine's callback. Callbacks run with the mutex held, so a callback that calls back into the
 * control would deadlock on the non-recursive mutex.
 */
#include "FakeWaveDevice.h"

namespace orvane::testing {

namespace {

// The flags are stored with release ordering, after the header has left the test's hands.
void MarkDone(WaveHeader& header) {
    header.dwFlags.store((header.dwFlags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone,
                         std::memory_order_release);
}

} // namespace

class FakeWaveDevice final : public WaveDevice {
  public:
    explicit FakeWaveDevice(std::shared_ptr<FakeDeviceControl> control) : c_(std::move(control)) {}

    bool Open(const WaveFormat& format, WaveCallback callback) override {
        std::lock_guard lock(c_->mutex_);
        // A refusal leaves the stored format, callback and open state untouched.
        if (c_->refuse_) {
            c_->log_.Add("device refused");
            return false;
        }
        c_->open_ = true;
        c_->paused_ = false;
        c_->format_ = format;
        c_->callback_ = std::move(callback);
        c_->callback_(WaveMessage::Open);
        c_->log_.Add("device open");
        return true;
    }

    void Write(WaveHeader& header) override {
        std::lock_guard lock(c_->mutex_);
        // Clears done and sets in-queue, so a header that is written again looks pending.
        header.dwFlags.store((header.dwFlags.load() & ~kWaveHeaderDone) | kWaveHeaderInQueue,
                             std::memory_order_release);
        c_->queue_.push_back(&header);
        // The bytes are copied now, so later reuse of the buffer does not change what Written
        // returns.
        c_->written_.emplace_back(header.lpData, header.lpData + header.dwBufferLength);
        c_->log_.Add("device write");
    }

    void Pause() override {
        std::lock_guard lock(c_->mutex_);
        c_->paused_ = true;
        c_->log_.Add("device pause");
    }

    void Restart() override {
        std::lock_guard lock(c_->mutex_);
        c_->paused_ = false;
        c_->log_.Add("device restart");
    }

    void Reset() override {
        std::lock_guard lock(c_->mutex_);
        // How many buffers were still queued tells a cut from a drained end.
        c_->log_.Add("device reset " + std::to_string(c_->queue_.size()));
        // Unlike Complete, Reset gives every buffer back even while the device is paused.
        while (!c_->queue_.empty()) {
            MarkDone(*c_->queue_.front());
            c_->queue_.pop_front();
            c_->callback_(WaveMessage::Done);
        }
    }

    void Close() override {
        // The hook is copied under the lock but run without it, so a hook that blocks does not
        // stop Complete or Queued from being called.
        std::function<void()> hook;
        {
            std::lock_guard lock(c_->mutex_);
            hook = c_->closeHook_;
        }
        if (hook)
            hook();
        std::lock_guard lock(c_->mutex_);
        c_->callback_(WaveMessage::Close);
        c_->callback_ = nullptr;
        c_->open_ = false;
        c_->log_.Add("device close");
    }

  private:
    std::shared_ptr<FakeDeviceControl> c_;
};

void FakeDeviceControl::SetCloseHook(std::function<void()> hook) {
    std::lock_guard lock(mutex_);
    closeHook_ = std::move(hook);
}

std::function<std::unique_ptr<WaveDevice>()> FakeDeviceControl::Factory() {
    // The lambda captures a shared_ptr, which keeps the control alive while any factory or device
    // exists. shared_from_this requires the control itself to be owned by a shared_ptr.
    return [self = shared_from_this()]() -> std::unique_ptr<WaveDevice> {
        return std::make_unique<FakeWaveDevice>(self);
    };
}

void FakeDeviceControl::SetRefuse(bool refuse) {
    std::lock_guard lock(mutex_);
    refuse_ = refuse;
}

int FakeDeviceControl::Complete(int n) {
    std::lock_guard lock(mutex_);
    int done = 0;
    // Stops at n buffers, or as soon as the device is closed, paused or out of queued buffers.
    while (done < n && open_ && !paused_ && !queue_.empty()) {
        MarkDone(*queue_.front());
        queue_.pop_front();
        callback_(WaveMessage::Done);
        ++done;
    }
    return done;
}

std::size_t FakeDeviceControl::Queued() const {
    std::lock_guard lock(mutex_);
    return queue_.size();
}

bool FakeDeviceControl::Paused() const {
    std::lock_guard lock(mutex_);
    return paused_;
}

WaveFormat FakeDeviceControl::Format() const {
    std::lock_guard lock(mutex_);
    return format_;
}

std::vector<std::vector<std::uint8_t>> FakeDeviceControl::Written() const {
    std::lock_guard lock(mutex_);
    return written_;
}

} // namespace orvane::testing
