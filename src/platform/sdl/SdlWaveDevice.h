// The wave device on SDL2's audio subsystem: a PullWaveDevice whose stream is
// an SDL audio device. SDL's audio thread pulls the written buffers in order,
// straight from their place in the audio ring, at the output level, and each
// buffer is reported done once its last byte has been handed to SDL.
// When SDL has no usable driver (no sound server), Open fails and the movie
// plays without sound.
#pragma once

#include "platform/OutputLevel.h"
#include "platform/WaveDevice.h"

#include <memory>

namespace orvane {

// A new, closed SDL wave device (the factory the shell installs), playing at
// `level`.
std::unique_ptr<WaveDevice> MakeSdlWaveDevice(std::shared_ptr<const OutputLevel> level);

} // namespace orvane
