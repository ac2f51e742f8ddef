// A wave device for sound systems that ask for samples when they need them,
// on a thread of their own (SDL's audio callback; PipeWire, JACK or a
// browser's audio worklet work the same way). This part is the same for all
// of them: it keeps the queue of written buffers, hands their bytes on in
// order straight from the audio ring, pads with silence only at whole sample
// frames, applies the output level (volume and mute) to what it hands on,
// never to the ring, and reports each buffer done once its last byte is out.
//
// A backend derives from it and supplies only the stream: open it for the
// format, pause, restart, close; its thread calls Pull. Its destructor calls
// Close (the stream's own calls cannot be made from here once it is gone).
#pragma once

#include "platform/OutputLevel.h"
#include "platform/WaveDevice.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

namespace orvane {

class PullWaveDevice : public WaveDevice {
  public:
    // `level` is read for every block handed on (null: always 100 %).
    explicit PullWaveDevice(std::shared_ptr<const OutputLevel> level);
    PullWaveDevice(const PullWaveDevice&) = delete;
    PullWaveDevice& operator=(const PullWaveDevice&) = delete;

    bool Open(const WaveFormat& format, WaveCallback callback) final;
    void Write(WaveHeader& header) final;
    void Pause() final;
    void Restart() final;
    void Reset() final;
    void Close() final;

  protected:
    // The stream, as the backend has it. OpenStream opens it paused for the
    // PCM format (8-bit unsigned or 16-bit signed little-endian, 1 or 2
    // channels), false when it cannot; CloseStream returns once no Pull runs
    // any more and none will.
    virtual bool OpenStream(const WaveFormat& format) = 0;
    virtual void PauseStream() = 0;
    virtual void RestartStream() = 0;
    virtual void CloseStream() = 0;

    // Called on the sound system's thread: fills `len` bytes at `block` with
    // what is queued, at the output level, and silence after it.
    void Pull(std::uint8_t* block, std::size_t len);

  private:
    void ReportDone(int count);

    std::shared_ptr<const OutputLevel> level_;
    bool open_ = false;
    std::mutex lock_; // guards the queue and the read position
    WaveHeader* head_ = nullptr;
    WaveHeader* tail_ = nullptr;
    std::uint32_t readPos_ = 0;     // bytes of head_ already handed on
    std::uint64_t queuedBytes_ = 0; // bytes queued and not yet handed on
    std::uint32_t blockAlign_ = 1;  // bytes of one sample frame
    std::uint8_t silence_ = 0;
    int bitsPerSample_ = 0;
    WaveCallback callback_;
};

} // namespace orvane
