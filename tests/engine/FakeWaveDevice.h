// A wave device the test drives by hand: buffers finish only when the test
// says so (Complete), and only while the device is not paused. Everything the
// engine does to it goes into the event log ("device open", "device write",
// "device pause", "device restart", "device reset N" with the number of
// buffers it gave back, "device close"), and the
// bytes of every written buffer are kept as they were when written.
//
// The engine owns the device object and destroys it when it closes it, so the
// test holds the FakeDeviceControl that the devices report to.
#pragma once

#include "EventLog.h"

#include "platform/WaveDevice.h"

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane::testing {

class FakeDeviceControl : public std::enable_shared_from_this<FakeDeviceControl> {
  public:
    explicit FakeDeviceControl(EventLog& log) : log_(log) {}

    // A factory for SetWaveDeviceFactory that makes devices reporting here.
    std::function<std::unique_ptr<WaveDevice>()> Factory();

    // Devices made from now on refuse to open.
    void SetRefuse(bool refuse);
    // Called at the start of every Close, outside the device's lock: a test
    // can hold a closing device there (as SDL's close waits for its thread).
    void SetCloseHook(std::function<void()> hook);

    // Finishes up to n queued buffers, oldest first, each reported done.
    // Nothing finishes while the device is paused or closed. Returns how many
    // finished.
    int Complete(int n);
    std::size_t Queued() const;
    bool Paused() const;
    WaveFormat Format() const;
    // The bytes of every buffer written, in order.
    std::vector<std::vector<std::uint8_t>> Written() const;

  private:
    friend class FakeWaveDevice;
    EventLog& log_;
    mutable std::mutex mutex_;
    bool refuse_ = false;
    std::function<void()> closeHook_;
    bool open_ = false;
    bool paused_ = false;
    WaveFormat format_;
    WaveCallback callback_;
    std::deque<WaveHeader*> queue_;
    std::vector<std::vector<std::uint8_t>> written_;
};

// A device that is never there: every movie plays without sound.
class RefusingWaveDevice final : public WaveDevice {
  public:
    bool Open(const WaveFormat&, WaveCallback) override { return false; }
    void Write(WaveHeader&) override {}
    void Pause() override {}
    void Restart() override {}
    void Reset() override {}
    void Close() override {}
};

} // namespace orvane::testing
