#include "platform/sdl/SdlWaveDevice.h"

#include "platform/OutputVolume.h"

#include "core/container/MovieLimits.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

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
    std::uint32_t readPos_ = 0;     // bytes of head_ already handed to SDL
    std::uint64_t queuedBytes_ = 0; // bytes queued and not yet handed to SDL
    std::uint32_t blockAlign_ = 1;  // bytes of one sample frame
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
    const std::uint32_t samples = DeviceSamples(format);
    if (samples == 0)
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
    want.samples = static_cast<Uint16>(samples);
    want.callback = &SdlWaveDevice::Feed;
    want.userdata = this;
    SDL_AudioSpec have{};
    // No allowed changes: SDL converts to whatever the hardware wants, so the
    // buffers are always read in the movie's own format.
    callback_ = std::move(callback);
    silence_ = sdlFormat == AUDIO_U8 ? 0x80 : 0;
    bitsPerSample_ = format.wBitsPerSample;
    blockAlign_ = static_cast<std::uint32_t>(format.nChannels) * (format.wBitsPerSample / 8u);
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
    queuedBytes_ += header.dwBufferLength;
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
        queuedBytes_ = 0;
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
        // Every period starts on a sample frame. When the queue cannot fill
        // it, only whole sample frames are handed over, and a part-frame left
        // at the end of the queue waits for the buffer that completes it:
        // silence that started inside a sample frame would shift every later
        // sample (left and right would swap).
        std::size_t want = len;
        if (queuedBytes_ < want)
            want = static_cast<std::size_t>(queuedBytes_ - queuedBytes_ % blockAlign_);
        len -= want;
        queuedBytes_ -= want;
        while (want > 0 && head_ != nullptr) {
            const std::size_t left = head_->dwBufferLength - readPos_;
            const std::size_t n = std::min(want, left);
            if (n > 0)
                std::memcpy(stream, head_->lpData + readPos_, n);
            stream += n;
            want -= n;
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
        // Empty buffers at the head are done as soon as they are reached.
        while (head_ != nullptr && head_->dwBufferLength == 0) {
            WaveHeader* done = head_;
            head_ = done->lpNext;
            if (head_ == nullptr)
                tail_ = nullptr;
            done->lpNext = nullptr;
            done->dwFlags.store((done->dwFlags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone,
                                std::memory_order_release);
            ++finished;
        }
    }
    // Nothing (more) queued: the device plays silence until the next buffer comes.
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
