// The wave output queue: plays a movie's audio ring through a wave device,
// one ring slot at a time. Each slot has one header bound to it for as long as
// the device is open; queuing a slot hands the device a pointer into the ring,
// never a copy. The device reports every buffer it has finished, and the
// playback thread paces its frames by those reports.
//
// The state is an object rather than loose globals so that a playback thread
// that had to be abandoned keeps its own (closed) queue and can never reach
// the device of the playback after it. Every operation takes the state's lock:
// the playback thread queues while, after a forced end, the window's thread
// may close.
#pragma once

#include "container/TVMD.h"
#include "platform/AutoResetEvent.h"
#include "platform/WaveDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace orvane {

struct WaveOutState {
    std::mutex lock;
    // The open device, or null: the movie then plays without sound.
    std::unique_ptr<WaveDevice> WaveOut;
    std::int32_t WaveBufferCount = 0;
    std::int32_t SlotBytes = 0;
    // Header i is bound to ring slot i; empty while no device is open.
    std::vector<std::unique_ptr<WaveHeader>> WaveHeaders;
    WaveFormat format;
    // Slot hand-overs dropped because the device still held the slot's buffer.
    std::int32_t DroppedSlices = 0;
    // Every buffer the device has reported finished, counted on the device's
    // thread: several that finish close together each count, where the event
    // they signal takes them as one.
    std::shared_ptr<std::atomic<std::uint64_t>> BuffersDone =
        std::make_shared<std::atomic<std::uint64_t>>(0);
};

// The format record for the movie's sound.
WaveFormat MovieWaveFormat(const TVMD& movie);

// The device's callback: every finished buffer is counted in BuffersDone and
// signals the playback thread's event, if it still exists. Nothing else is
// done on the device's thread.
void WaveOutDone(const std::weak_ptr<AutoResetEvent>& bufferDone, WaveMessage message);

// Opens `device` for the movie's sound and binds a header to every ring slot.
// A movie without sound opens nothing (the device is not even asked), and a
// missing or refusing device leaves the state closed: the movie then plays
// without sound. Nothing is written and the device is left running.
void OpenWaveOut(WaveOutState& state, const TVMD& movie, std::unique_ptr<WaveDevice> device,
                 std::weak_ptr<AutoResetEvent> bufferDone);

// Hands ring slot `slot` (`bytes` bytes at `data`) to the device. Does nothing
// while no device is open.
void QueueWaveBuffer(WaveOutState& state, std::int32_t slot, std::int32_t bytes,
                     const std::uint8_t* data);

void PauseWaveOut(WaveOutState& state);
// Gives back every buffer the device holds (each reported done); the device
// stays open with nothing queued, for a seek.
void ResetWaveOut(WaveOutState& state);
void RestartWaveOut(WaveOutState& state);

bool WaveOutIsOpen(WaveOutState& state);
// True while the device still holds a buffer it has not finished.
bool WaveOutBusy(WaveOutState& state);
// How long the whole ring takes to play, in milliseconds (0 with no device).
std::int64_t WaveRingDurationMs(WaveOutState& state);

// Stops the device at once (what is still queued is given back unplayed),
// releases the headers and closes it. Does nothing when no device is open.
void CloseWaveOut(WaveOutState& state);
// As CloseWaveOut, but only when nobody holds the state's lock: a playback
// thread given up on may be stuck inside the device while holding it, and
// then closes the device itself when it comes back. False when it left the
// device to that thread.
bool TryCloseWaveOut(WaveOutState& state);

} // namespace orvane
