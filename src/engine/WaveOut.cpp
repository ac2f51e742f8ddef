#include "engine/WaveOut.h"

#include <algorithm>
#include <utility>

namespace orvane {

namespace {

// Preparing binds nothing on this platform; the flag only records that the
// header belongs to the open device, as the queue's own bookkeeping.
void PrepareHeader(WaveHeader& header) {
    header.dwFlags.fetch_or(kWaveHeaderPrepared);
}

// Refused (false) while the device holds the buffer.
bool UnprepareHeader(WaveHeader& header) {
    if (header.InQueue())
        return false;
    header.dwFlags.fetch_and(~kWaveHeaderPrepared);
    return true;
}

} // namespace

WaveFormat MovieWaveFormat(const TVMD& movie) {
    WaveFormat format;
    format.wFormatTag = 1;
    format.nChannels = static_cast<std::uint16_t>(movie.GetChannels());
    format.nSamplesPerSec = static_cast<std::uint32_t>(movie.GetSampleRate());
    format.wBitsPerSample = static_cast<std::uint16_t>(movie.GetBitsPerSample());
    format.nBlockAlign = static_cast<std::uint16_t>(format.nChannels * (format.wBitsPerSample / 8));
    format.nAvgBytesPerSec = format.nBlockAlign * format.nSamplesPerSec;
    format.cbSize = 0;
    format.nBufferBytes = static_cast<std::uint32_t>(std::max(movie.GetSlotBytes(), 0));
    return format;
}

void WaveOutDone(const std::weak_ptr<AutoResetEvent>& bufferDone, WaveMessage message) {
    if (message != WaveMessage::Done)
        return;
    if (auto event = bufferDone.lock())
        event->Signal();
}

void OpenWaveOut(WaveOutState& state, const TVMD& movie, std::unique_ptr<WaveDevice> device,
                 std::weak_ptr<AutoResetEvent> bufferDone) {
    std::lock_guard lock(state.lock);
    state.WaveOut.reset();
    state.WaveHeaders.clear();
    state.WaveBufferCount = 0;
    state.SlotBytes = 0;
    // Without sound there is no format to open; the device is not asked.
    if (!movie.HasSound() || !device)
        return;

    const std::int32_t count = movie.GetSliceCount();
    const std::int32_t slotBytes = movie.GetSlotBytes();
    const std::span<const std::uint8_t> ringBytes = movie.GetAudioRing();
    const std::uint8_t* ring = ringBytes.data();
    if (count <= 0 || slotBytes <= 0 || ring == nullptr ||
        ringBytes.size() < static_cast<std::size_t>(count) * static_cast<std::size_t>(slotBytes))
        return;

    state.format = MovieWaveFormat(movie);
    auto callback = [bufferDone = std::move(bufferDone),
                     done = state.BuffersDone](WaveMessage message) {
        if (message == WaveMessage::Done)
            done->fetch_add(1);
        WaveOutDone(bufferDone, message);
    };
    if (!device->Open(state.format, std::move(callback)))
        return;
    state.WaveOut = std::move(device);
    state.WaveBufferCount = count;
    state.SlotBytes = slotBytes;
    state.WaveHeaders.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        auto header = std::make_unique<WaveHeader>();
        header->lpData = ring + static_cast<std::size_t>(i) * static_cast<std::size_t>(slotBytes);
        header->dwBufferLength = static_cast<std::uint32_t>(slotBytes);
        PrepareHeader(*header);
        state.WaveHeaders.push_back(std::move(header));
    }
}

void QueueWaveBuffer(WaveOutState& state, std::int32_t slot, std::int32_t bytes,
                     const std::uint8_t* data) {
    std::lock_guard lock(state.lock);
    if (!state.WaveOut || slot < 0 || slot >= state.WaveBufferCount || bytes < 0 || !data)
        return;
    WaveHeader& header = *state.WaveHeaders[static_cast<std::size_t>(slot)];
    // The device still holds this slot's buffer: the slot was handed over
    // again before its last trip finished (a frame wait that ran out, a
    // leading slice and masked slice 0 both loaded into slot 0, or two slices
    // of one frame). We drop the new hand-over rather than wait for the old
    // one. The loader has already written the new bytes into the slot, so the
    // buffer in the queue plays them anyway; waiting would only play them a
    // second time, and it could hang: at frame 0 the device is held paused
    // until the frame's sound is all queued, so nothing would ever finish.
    // The header itself is never touched while the device holds it.
    if (!UnprepareHeader(header)) {
        ++state.DroppedSlices;
        return;
    }
    header.lpData = data;
    header.dwBufferLength = static_cast<std::uint32_t>(bytes);
    header.dwBytesRecorded = 0;
    header.dwUser = 0;
    header.dwFlags.store(0);
    header.dwLoops = 0;
    PrepareHeader(header);
    state.WaveOut->Write(header);
}

void PauseWaveOut(WaveOutState& state) {
    std::lock_guard lock(state.lock);
    if (state.WaveOut)
        state.WaveOut->Pause();
}

void ResetWaveOut(WaveOutState& state) {
    std::lock_guard lock(state.lock);
    if (state.WaveOut)
        state.WaveOut->Reset();
}

void RestartWaveOut(WaveOutState& state) {
    std::lock_guard lock(state.lock);
    if (state.WaveOut)
        state.WaveOut->Restart();
}

bool WaveOutIsOpen(WaveOutState& state) {
    std::lock_guard lock(state.lock);
    return state.WaveOut != nullptr;
}

bool WaveOutBusy(WaveOutState& state) {
    std::lock_guard lock(state.lock);
    for (const auto& header : state.WaveHeaders)
        if (header->InQueue())
            return true;
    return false;
}

std::int64_t WaveRingDurationMs(WaveOutState& state) {
    std::lock_guard lock(state.lock);
    if (!state.WaveOut || state.format.nAvgBytesPerSec == 0)
        return 0;
    const std::int64_t bytes = static_cast<std::int64_t>(state.WaveBufferCount) * state.SlotBytes;
    return bytes * 1000 / state.format.nAvgBytesPerSec;
}

namespace {
void CloseLocked(WaveOutState& state) {
    if (!state.WaveOut)
        return;
    state.WaveOut->Pause();
    state.WaveOut->Reset();
    for (auto& header : state.WaveHeaders)
        UnprepareHeader(*header);
    state.WaveHeaders.clear();
    state.WaveOut->Close();
    state.WaveOut.reset();
    state.WaveBufferCount = 0;
    state.SlotBytes = 0;
}
} // namespace

void CloseWaveOut(WaveOutState& state) {
    std::lock_guard lock(state.lock);
    CloseLocked(state);
}

bool TryCloseWaveOut(WaveOutState& state) {
    std::unique_lock lock(state.lock, std::try_to_lock);
    if (!lock.owns_lock())
        return false;
    CloseLocked(state);
    return true;
}

} // namespace orvane
