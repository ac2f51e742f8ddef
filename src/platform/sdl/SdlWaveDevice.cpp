#include "platform/sdl/SdlWaveDevice.h"

#include "container/MovieLimits.h"
#include "platform/PullWaveDevice.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>

namespace orvane {

namespace {

// SDL reports finished buffers once per period, so the period has to stay
// well below a buffer (a ring slot, which lasts one movie frame, 40-100 ms in
// real movies but anything the format allows): with at most half a slot per
// period, a period never finishes two buffers, and the queue is refilled in
// time. It is also kept to about 25 ms, which SDL's thread sleeps between
// periods. Buffers too short for a period of kMinPeriod frames, and rates
// below kMinRate, are refused: the movie then plays without sound. A
// sensible device format has neither (a slot of 32 sample frames is a movie
// of 690 frames a second at 22050 Hz).
constexpr std::uint32_t kMinPeriod = kMinSlotSampleFrames / 2;
constexpr std::uint32_t kMaxPeriod = 8192;
constexpr std::uint32_t kMinRate = kMinPlayedSampleRate;
constexpr std::uint32_t kMaxPeriodMs = 25;

// The period in sample frames: the largest power of two within both limits;
// 0 when that is below kMinPeriod.
std::uint32_t DeviceSamples(const WaveFormat& format) {
    if (format.nSamplesPerSec < kMinRate || format.nBlockAlign == 0)
        return 0;
    std::uint32_t limit = std::min(kMaxPeriod, format.nSamplesPerSec * kMaxPeriodMs / 1000);
    if (format.nBufferBytes != 0)
        limit = std::min(limit, format.nBufferBytes / format.nBlockAlign / 2);
    std::uint32_t samples = kMinPeriod;
    if (limit < samples)
        return 0;
    while (samples * 2 <= limit)
        samples *= 2;
    return samples;
}

// SDL keeps per-thread data (its error text) for every thread that calls it,
// and frees it only for threads SDL made itself. The device is opened and
// closed on the player's own threads, which come and go with each movie, so
// their data is freed as they finish with SDL.
// Without a device the movies play silently; the user is told why, once.
void ReportNoSound(std::atomic<bool>& told, const char* reason) {
    if (!told.exchange(true))
        std::fprintf(stderr, "orvane: no sound device (%s): movies play without sound\n",
                     reason != nullptr && *reason != '\0' ? reason : "unknown reason");
}

class ThreadDataRelease {
  public:
    ThreadDataRelease() = default;
    ~ThreadDataRelease() { SDL_TLSCleanup(); }
    ThreadDataRelease(const ThreadDataRelease&) = delete;
    ThreadDataRelease& operator=(const ThreadDataRelease&) = delete;
};

// The stream on SDL's audio subsystem; the queue, the level and the done
// reports are PullWaveDevice's.
class SdlWaveDevice final : public PullWaveDevice {
  public:
    SdlWaveDevice(std::shared_ptr<const OutputLevel> level,
                  std::shared_ptr<std::atomic<bool>> toldNoSound)
        : PullWaveDevice(std::move(level)), toldNoSound_(std::move(toldNoSound)) {}
    ~SdlWaveDevice() override { Close(); }
    SdlWaveDevice(const SdlWaveDevice&) = delete;
    SdlWaveDevice& operator=(const SdlWaveDevice&) = delete;

  private:
    bool OpenStream(const WaveFormat& format) override;
    void PauseStream() override { SDL_PauseAudioDevice(device_, 1); }
    void RestartStream() override { SDL_PauseAudioDevice(device_, 0); }
    void CloseStream() override;
    static void SDLCALL Feed(void* self, Uint8* stream, int len);

    SDL_AudioDeviceID device_ = 0;
    std::shared_ptr<std::atomic<bool>> toldNoSound_;
};

bool SdlWaveDevice::OpenStream(const WaveFormat& format) {
    const std::uint32_t samples = DeviceSamples(format);
    if (device_ != 0 || samples == 0)
        return false;

    ThreadDataRelease release;
    // SDL must leave SIGINT/SIGTERM to the program, or a kill is ignored.
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportNoSound(*toldNoSound_, SDL_GetError());
        return false;
    }

    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.nSamplesPerSec);
    want.format = format.wBitsPerSample == 8 ? AUDIO_U8 : AUDIO_S16LSB;
    want.channels = static_cast<Uint8>(format.nChannels);
    want.samples = static_cast<Uint16>(samples);
    want.callback = &SdlWaveDevice::Feed;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants, so the
    // buffers are always read in the movie's own format. The device starts
    // paused.
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        ReportNoSound(*toldNoSound_, SDL_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    return true;
}

void SdlWaveDevice::CloseStream() {
    ThreadDataRelease release;
    // Returns once SDL's audio thread has ended: no Feed runs after this.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL SdlWaveDevice::Feed(void* self, Uint8* stream, int len) {
    static_cast<SdlWaveDevice*>(self)->Pull(stream, len > 0 ? static_cast<std::size_t>(len) : 0);
}

} // namespace

SdlWaveDevices::SdlWaveDevices(std::shared_ptr<const OutputLevel> level)
    : level_(std::move(level)) {}

std::unique_ptr<WaveDevice> SdlWaveDevices::operator()() const {
    return std::make_unique<SdlWaveDevice>(level_, toldNoSound_);
}

} // namespace orvane
