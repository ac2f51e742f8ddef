/*
 * Each audio hand-over is held back until the next one arrives, and Finish flushes the last one,
 * so every hand-over is written exactly once.
 */
#include "AudioCapture.h"

namespace orvane {

void AudioCapture::OnSlice(std::int32_t slot, std::int32_t bytes, const std::uint8_t* data) {
    if (pending_) {
        if (slot != pendingSlot_) {
            sink_(pendingData_, pendingCopy_.size());
        } else {
            sink_(pendingCopy_.data(), pendingCopy_.size());
        }
    }
    pending_ = true;
    pendingSlot_ = slot;
    pendingData_ = data;
    // A negative byte count is taken as zero, so that hand-over is later written as zero bytes.
    pendingCopy_.assign(data, data + (bytes > 0 ? bytes : 0));
}

void AudioCapture::Finish() {
    if (pending_)
        sink_(pendingData_, pendingCopy_.size());
    pending_ = false;
}

} // namespace orvane
