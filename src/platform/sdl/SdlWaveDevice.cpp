#include "platform/sdl/SdlWaveDevice.h"

#include "platform/OutputVolume.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace orvane {

namespace {

// SDL's period: the largest power of two of sample frames that lasts at most
// 25 ms (512 at 22050 Hz). It must stay well below one ring slot (a movie's
// slot lasts a frame, 60-100 ms): buffers that finish within one period are
// reported together, the player's auto-reset event counts them as one, and
// the frames (and with them the queue) would fall behind the sound.
Uint16 DeviceSamples(std::uint32_t rate) {
    Uint16 samples = 128;
    while (samples < 8192 && static_cast<std::uint32_t>(samples) * 2 * 40 <= rate)
        samples = static_cast<Uint16>(samples * 2);
    return samples;
}

// SDL keeps per-thread data (its error text) for every thread that calls it,
// and frees it only for threads SDL made itself. The device is opened and
// closed on the player's own threads, which come and go with each movie, so
// their data is freed as they finish with SDL.
// Without a device the movies play silently; the user is told why, once.
void ReportNoSound(const char* reason) {
    static std::atomic<bool> told{false};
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

class SdlWaveDevice final : public WaveDevice {
  public:
    SdlWaveDevice() = default;
    ~SdlWaveDevice() override { Close(); }
    SdlWaveDevice(const SdlWaveDevice&) = delete;
    SdlWaveDevice& operator=(const SdlWaveDevice&) = delete;

    bool Open(const WaveFormat& format, WaveCallback callback) override;
    void Write(WaveHeader& header) override;
    void Pause() override;
    void Restart() override;
    void Reset() override;
    void Close() override;

  private:
    static void SDLCALL Feed(void* self, Uint8* stream, int len);
    void Fill(Uint8* stream, std::size_t len);
    void ReportDone(int count);

    std::mutex lock_; // guards the queue and the read position
    WaveHeader* head_ = nullptr;
    WaveHeader* tail_ = nullptr;
    std::uint32_t readPos_ = 0; // bytes of head_ already handed to SDL
    Uint8 silence_ = 0;
    int bitsPerSample_ = 0;
    WaveCallback callback_;
    SDL_AudioDeviceID device_ = 0;
};

bool SdlWaveDevice::Open(const WaveFormat& format, WaveCallback callback) {
    if (device_ != 0 || format.wFormatTag != 1 || format.nChannels < 1 || format.nChannels > 2)
        return false;
    SDL_AudioFormat sdlFormat = 0;
    if (format.wBitsPerSample == 8)
        sdlFormat = AUDIO_U8;
    else if (format.wBitsPerSample == 16)
        sdlFormat = AUDIO_S16LSB;
    else
        return false;

    ThreadDataRelease release;
    // SDL must leave SIGINT/SIGTERM to the program, or a kill is ignored.
    SDL_SetMainReady();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        ReportNoSound(SDL_GetError());
        return false;
    }

    SDL_AudioSpec want{};
    want.freq = static_cast<int>(format.nSamplesPerSec);
    want.format = sdlFormat;
    want.channels = static_cast<Uint8>(format.nChannels);
    want.samples = DeviceSamples(format.nSamplesPerSec);
    want.callback = &SdlWaveDevice::Feed;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants, so the
    // buffers are always read in the movie's own format.
    callback_ = std::move(callback);
    silence_ = sdlFormat == AUDIO_U8 ? 0x80 : 0;
    bitsPerSample_ = format.wBitsPerSample;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device_ == 0) {
        ReportNoSound(SDL_GetError());
        callback_ = nullptr;
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    if (callback_)
        callback_(WaveMessage::Open);
    SDL_PauseAudioDevice(device_, 0);
    return true;
}

void SdlWaveDevice::Write(WaveHeader& header) {
    header.dwFlags.store((header.dwFlags.load() & ~kWaveHeaderDone) | kWaveHeaderInQueue,
                         std::memory_order_release);
    header.lpNext = nullptr;
    std::lock_guard lock(lock_);
    if (tail_)
        tail_->lpNext = &header;
    else
        head_ = &header;
    tail_ = &header;
}

void SdlWaveDevice::Pause() {
    if (device_ != 0)
        SDL_PauseAudioDevice(device_, 1);
}

void SdlWaveDevice::Restart() {
    if (device_ != 0)
        SDL_PauseAudioDevice(device_, 0);
}

void SdlWaveDevice::Reset() {
    int returned = 0;
    {
        std::lock_guard lock(lock_);
        for (WaveHeader* h = head_; h != nullptr;) {
            WaveHeader* next = h->lpNext;
            h->lpNext = nullptr;
            h->dwFlags.store((h->dwFlags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone,
                             std::memory_order_release);
            ++returned;
            h = next;
        }
        head_ = tail_ = nullptr;
        readPos_ = 0;
    }
    ReportDone(returned);
}

void SdlWaveDevice::Close() {
    if (device_ == 0)
        return;
    ThreadDataRelease release;
    // Returns once SDL's audio thread has ended: no Feed runs after this.
    SDL_CloseAudioDevice(device_);
    device_ = 0;
    Reset();
    if (callback_)
        callback_(WaveMessage::Close);
    callback_ = nullptr;
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SDLCALL SdlWaveDevice::Feed(void* self, Uint8* stream, int len) {
    static_cast<SdlWaveDevice*>(self)->Fill(stream, len > 0 ? static_cast<std::size_t>(len) : 0);
}

void SdlWaveDevice::Fill(Uint8* stream, std::size_t len) {
    Uint8* const block = stream;
    const std::size_t blockSize = len;
    int finished = 0;
    {
        std::lock_guard lock(lock_);
        while (len > 0 && head_ != nullptr) {
            const std::size_t left = head_->dwBufferLength - readPos_;
            const std::size_t n = std::min(len, left);
            if (n > 0)
                std::memcpy(stream, head_->lpData + readPos_, n);
            stream += n;
            len -= n;
            readPos_ += static_cast<std::uint32_t>(n);
            if (readPos_ == head_->dwBufferLength) {
                WaveHeader* done = head_;
                head_ = done->lpNext;
                if (head_ == nullptr)
                    tail_ = nullptr;
                done->lpNext = nullptr;
                readPos_ = 0;
                done->dwFlags.store((done->dwFlags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone,
                                    std::memory_order_release);
                ++finished;
            }
        }
    }
    // Nothing queued: the device plays silence until the next buffer comes.
    if (len > 0)
        std::memset(stream, silence_, len);
    // The volume: SDL's block is scaled, never the ring it was copied from.
    ScaleSamples(block, blockSize, bitsPerSample_, OutputGainPercent());
    ReportDone(finished);
}

void SdlWaveDevice::ReportDone(int count) {
    for (int i = 0; i < count; ++i)
        if (callback_)
            callback_(WaveMessage::Done);
}

} // namespace

std::unique_ptr<WaveDevice> MakeSdlWaveDevice() {
    return std::make_unique<SdlWaveDevice>();
}

} // namespace orvane
