#include "PartCursor.h"

#include <algorithm>
#include <bit>

namespace orvane {

AudioPartSlices SlicesOfAudioPart(const SoundShape& sound, std::uint8_t audioKind,
                                  std::uint32_t mask) {
    AudioPartSlices s;
    switch (audioKind) {
    case vmd::kAudioSlice:
        s.count = 1;
        break;
    case vmd::kAudioSilent:
        s.count = 1;
        s.silent = 1;
        break;
    case vmd::kAudioInitial: {
        s.initial = true;
        s.leading = sound.leadingSlice;
        // LoadHeader refuses a ring with no slot the mask covers; a shape that
        // has none (a test's) loads the leading slice alone.
        const std::int64_t masked = static_cast<std::int64_t>(sound.sliceCount) -
                                    static_cast<std::int64_t>(sound.spareSlots);
        const std::int32_t first = s.leading ? 1 : 0;
        s.count = first + static_cast<std::int32_t>(std::max<std::int64_t>(masked, 0));
        // The mask's 32 bits cover the first 32 masked slots; the shift leaves
        // the rest read.
        s.silent = std::uint64_t{mask} << first;
        if (masked < 32)
            s.silent &= (std::uint64_t{1} << (first + std::max<std::int64_t>(masked, 0))) - 1;
        break;
    }
    default:
        break;
    }
    return s;
}

std::int32_t AudioPartSlices::SilentCount() const {
    return std::popcount(silent);
}

std::int32_t AudioPartSlices::Slot(std::int32_t i, std::int32_t ringSlot) const {
    if (!initial)
        return ringSlot;
    return leading ? (i == 0 ? 0 : i - 1) : i;
}

std::int32_t AudioPartSlices::SlotAfter(std::int32_t ringSlot) const {
    if (!initial)
        return ringSlot;
    return count - (leading ? 1 : 0) - 1;
}

std::uint64_t AudioPartSlices::ReadBytes(const SoundShape& sound) const {
    const auto read = static_cast<std::uint64_t>(count - SilentCount());
    return (initial ? 4u : 0u) + read * SliceReadBytes(sound);
}

} // namespace orvane
