// The level the sound is played at: 0-100 % (100 % at start) and mute. The
// window's thread sets it; the sound device reads it for every block it
// plays, on its own thread (see PullWaveDevice, which applies it for every
// device).
//
// At 100 % (and not muted) the device plays the movie's bytes exactly as
// they are; any other level scales the samples it hands on, never the
// buffers it reads them from. Mute plays silence for the same length, so
// the pacing stays as it is.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

namespace orvane {

constexpr int kFullVolume = 100;

class OutputLevel {
  public:
    // Kept within 0-100.
    void SetVolume(int percent);
    int Volume() const { return volume_.load(); }
    void SetMuted(bool muted) { muted_.store(muted); }
    bool Muted() const { return muted_.load(); }
    // What is applied: 0 while muted, the volume otherwise.
    int GainPercent() const { return muted_.load() ? 0 : volume_.load(); }

  private:
    std::atomic<int> volume_{kFullVolume};
    std::atomic<bool> muted_{false};
};

// Scales `size` bytes of PCM samples in place by `percent` (0-100): unsigned
// 8-bit around 128, or signed 16-bit little-endian (a last odd byte is left
// alone). 100 leaves them untouched.
void ScaleSamples(std::uint8_t* bytes, std::size_t size, int bitsPerSample, int percent);

} // namespace orvane
