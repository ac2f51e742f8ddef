// The sound output device the wave output queue plays through. It plays PCM
// buffers in the order they were written, reading each one in place (the
// buffers are slots of the movie's audio ring, never copies), and reports
// each buffer done through the callback given at opening.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvane {

// The PCM format a device is opened for.
struct WaveFormat {
    std::uint16_t wFormatTag = 1; // PCM
    std::uint16_t nChannels = 0;
    std::uint32_t nSamplesPerSec = 0;
    std::uint32_t nAvgBytesPerSec = 0;
    std::uint16_t nBlockAlign = 0;
    std::uint16_t wBitsPerSample = 0;
    std::uint16_t cbSize = 0;
    // Our own: the length in bytes of the buffers that will be written (a
    // ring slot), so a device can keep its period well below it; 0 when not
    // known.
    std::uint32_t nBufferBytes = 0;
};

// Header flag bits: the device sets kWaveHeaderInQueue when a buffer is
// written and replaces it with kWaveHeaderDone once the buffer has been played
// (or given back by a reset). The queue marks headers prepared itself.
constexpr std::uint32_t kWaveHeaderDone = 0x01;
constexpr std::uint32_t kWaveHeaderPrepared = 0x02;
constexpr std::uint32_t kWaveHeaderInQueue = 0x10;

// One buffer as handed to the device. Its bytes stay where they are; the
// device reads them until it reports the buffer done. Only the device writes
// the flags while the buffer is in its queue, from its own thread, hence
// the atomic.
struct WaveHeader {
    const std::uint8_t* lpData = nullptr;
    std::uint32_t dwBufferLength = 0;
    std::uint32_t dwBytesRecorded = 0;
    std::uintptr_t dwUser = 0;
    std::atomic<std::uint32_t> dwFlags{0};
    std::uint32_t dwLoops = 0;
    // The device's own: links the buffers it holds and how far it has read.
    WaveHeader* lpNext = nullptr;
    std::uint32_t reserved = 0;

    bool InQueue() const {
        return (dwFlags.load(std::memory_order_acquire) & kWaveHeaderInQueue) != 0;
    }
};

// What a device tells its owner. Only Done matters to the player.
enum class WaveMessage { Open, Close, Done };
// Called on a thread of the device's choosing; must do very little (the
// player only signals an event).
using WaveCallback = std::function<void(WaveMessage)>;

class WaveDevice {
  public:
    virtual ~WaveDevice() = default;

    // Opens the device for the format, running, with nothing queued. False
    // when there is no device or it refuses the format (a rate or buffer
    // length it cannot play steadily); the object is then not used further
    // except to be destroyed.
    virtual bool Open(const WaveFormat& format, WaveCallback callback) = 0;
    // Appends a buffer to the play queue. The header must not be in the queue.
    virtual void Write(WaveHeader& header) = 0;
    // Holds playback where it is / goes on from there.
    virtual void Pause() = 0;
    virtual void Restart() = 0;
    // Gives back every queued buffer, each reported done, and forgets them.
    virtual void Reset() = 0;
    // Stops, gives back what is still queued (as Reset) and releases the device.
    virtual void Close() = 0;
};

} // namespace orvane
