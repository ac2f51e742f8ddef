// Collects the sound as a listener hears it: every slot hand-over in order,
// SlotBytes each. A hand-over is written out when the next one arrives: from
// the ring as it stands then when the next one is for another slot (so the
// last sample of an even slot, completed by the odd slot after it, is heard),
// or from a copy taken at its own hand-over when the next one overwrites the
// same slot. The last hand-over is written from the ring at the end.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace orvane {

class AudioCapture {
  public:
    using Sink = std::function<void(const std::uint8_t* data, std::size_t n)>;
    explicit AudioCapture(Sink sink) : sink_(std::move(sink)) {}

    // A DecodeListener's OnAudioSlice.
    void OnSlice(std::int32_t slot, std::int32_t bytes, const std::uint8_t* data);
    // Writes out the last hand-over.
    void Finish();

  private:
    Sink sink_;
    bool pending_ = false;
    std::int32_t pendingSlot_ = 0;
    const std::uint8_t* pendingData_ = nullptr;
    std::vector<std::uint8_t> pendingCopy_;
};

} // namespace orvane
