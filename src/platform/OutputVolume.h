// The level the sound is played at: 0-100 % (100 % at start) and mute. The
// window's thread sets it; the sound device reads it for every block it
// plays, on its own thread.
//
// At 100 % (and not muted) the device plays the movie's bytes exactly as
// they are; any other level scales the samples it hands on, never the
// buffers it reads them from. Mute plays silence for the same length, so
// the pacing stays as it is.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

constexpr int kFullVolume = 100;

// Kept within 0-100.
void SetOutputVolume(int percent);
int OutputVolume();
void SetOutputMuted(bool muted);
bool OutputMuted();
// What is applied: 0 while muted, the volume otherwise.
int OutputGainPercent();

// Scales `size` bytes of PCM samples in place by `percent` (0-100): unsigned
// 8-bit around 128, or signed 16-bit little-endian (a last odd byte is left
// alone). 100 leaves them untouched.
void ScaleSamples(std::uint8_t* bytes, std::size_t size, int bitsPerSample, int percent);

} // namespace orvane
