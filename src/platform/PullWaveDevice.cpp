#include "platform/PullWaveDevice.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace orvane {

namespace {

void MarkDone(WaveHeader& h) {
    h.lpNext = nullptr;
    h.dwFlags.store((h.dwFlags.load() & ~kWaveHeaderInQueue) | kWaveHeaderDone,
                    std::memory_order_release);
}

} // namespace

PullWaveDevice::PullWaveDevice(std::shared_ptr<const OutputLevel> level)
    : level_(std::move(level)) {}

bool PullWaveDevice::Open(const WaveFormat& format, WaveCallback callback) {
    if (open_ || format.wFormatTag != 1 || format.nChannels < 1 || format.nChannels > 2 ||
        (format.wBitsPerSample != 8 && format.wBitsPerSample != 16))
        return false;
    callback_ = std::move(callback);
    silence_ = format.wBitsPerSample == 8 ? 0x80 : 0;
    bitsPerSample_ = format.wBitsPerSample;
    blockAlign_ = static_cast<std::uint32_t>(format.nChannels) * (format.wBitsPerSample / 8u);
    if (!OpenStream(format)) {
        callback_ = nullptr;
        return false;
    }
    open_ = true;
    if (callback_)
        callback_(WaveMessage::Open);
    RestartStream();
    return true;
}

void PullWaveDevice::Write(WaveHeader& header) {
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

void PullWaveDevice::Pause() {
    if (open_)
        PauseStream();
}

void PullWaveDevice::Restart() {
    if (open_)
        RestartStream();
}

void PullWaveDevice::Reset() {
    int returned = 0;
    {
        std::lock_guard lock(lock_);
        for (WaveHeader* h = head_; h != nullptr;) {
            WaveHeader* next = h->lpNext;
            MarkDone(*h);
            ++returned;
            h = next;
        }
        head_ = tail_ = nullptr;
        readPos_ = 0;
        queuedBytes_ = 0;
    }
    ReportDone(returned);
}

void PullWaveDevice::Close() {
    if (!open_)
        return;
    CloseStream();
    open_ = false;
    Reset();
    if (callback_)
        callback_(WaveMessage::Close);
    callback_ = nullptr;
}

void PullWaveDevice::Pull(std::uint8_t* block, std::size_t len) {
    std::uint8_t* out = block;
    std::size_t left = len;
    int finished = 0;
    {
        std::lock_guard lock(lock_);
        // Every block starts on a sample frame. When the queue cannot fill
        // it, only whole sample frames are handed over, and a part-frame left
        // at the end of the queue waits for the buffer that completes it:
        // silence that started inside a sample frame would shift every later
        // sample (left and right would swap).
        std::size_t want = left;
        if (queuedBytes_ < want)
            want = static_cast<std::size_t>(queuedBytes_ - queuedBytes_ % blockAlign_);
        left -= want;
        queuedBytes_ -= want;
        while (want > 0 && head_ != nullptr) {
            const std::size_t n = std::min<std::size_t>(want, head_->dwBufferLength - readPos_);
            if (n > 0)
                std::memcpy(out, head_->lpData + readPos_, n);
            out += n;
            want -= n;
            readPos_ += static_cast<std::uint32_t>(n);
            if (readPos_ == head_->dwBufferLength) {
                WaveHeader* done = head_;
                head_ = done->lpNext;
                if (head_ == nullptr)
                    tail_ = nullptr;
                readPos_ = 0;
                MarkDone(*done);
                ++finished;
            }
        }
        // Empty buffers at the head are done as soon as they are reached.
        while (head_ != nullptr && head_->dwBufferLength == 0) {
            WaveHeader* done = head_;
            head_ = done->lpNext;
            if (head_ == nullptr)
                tail_ = nullptr;
            MarkDone(*done);
            ++finished;
        }
    }
    // Nothing (more) queued: silence until the next buffer comes.
    if (left > 0)
        std::memset(out, silence_, left);
    // The level: the block handed on is scaled, never the ring it came from.
    if (level_)
        ScaleSamples(block, len, bitsPerSample_, level_->GainPercent());
    ReportDone(finished);
}

void PullWaveDevice::ReportDone(int count) {
    for (int i = 0; i < count; ++i)
        if (callback_)
            callback_(WaveMessage::Done);
}

} // namespace orvane
