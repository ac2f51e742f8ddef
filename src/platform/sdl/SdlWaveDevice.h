// The wave device on SDL2's audio subsystem: a PullWaveDevice whose stream is
// an SDL audio device. SDL's audio thread pulls the written buffers in order,
// straight from their place in the audio ring, at the output level, and each
// buffer is reported done once its last byte has been handed to SDL.
// When SDL has no usable driver (no sound server), Open fails and the movie
// plays without sound.
#pragma once

#include "platform/OutputLevel.h"
#include "platform/WaveDevice.h"

#include <atomic>
#include <memory>

namespace orvane {

// The factory the shell installs: each call makes a new, closed SDL wave
// device playing at `level`. When a device cannot open for want of a sound
// device, standard error says so once for this factory and its copies, not
// once per movie. Any thread.
class SdlWaveDevices {
  public:
    explicit SdlWaveDevices(std::shared_ptr<const OutputLevel> level);
    std::unique_ptr<WaveDevice> operator()() const;

  private:
    std::shared_ptr<const OutputLevel> level_;
    // Shared with every device made, which may outlive the factory.
    std::shared_ptr<std::atomic<bool>> toldNoSound_ = std::make_shared<std::atomic<bool>>(false);
};

} // namespace orvane
