// The shape of a movie's sound, derived from three header fields in one place:
// LoadHeader's checks and allocations, the frame reader, the slice loader and
// the tests all take it from here.
#pragma once

#include <cstdint>

namespace orvane {

struct SoundShape {
    bool interleaved = false; // SoundFlags 0x8000: 16-bit codes alternating left, right
    bool stereo = false;      // SoundFlags 0x0200: left and right slices side by side
    bool leadingSlice = false;
    std::int32_t bitsPerSample = 0; // 8 or 16
    std::int32_t channels = 0;      // 1 or 2
    std::uint32_t sliceSize = 0;    // samples per channel in a slice (the magnitude)
    std::uint32_t sliceCount = 0;   // slots of the audio ring
    // Slots the initial audio part's mask does not cover: one for the leading
    // slice, one more with SoundFlags 0x0001.
    std::uint32_t spareSlots = 0;
    std::uint64_t slotBytes = 0; // bytes of one ring slot as the device plays it
    std::uint64_t ringBytes = 0; // sliceCount * slotBytes
};

// Bytes of the file the slice loader reads for one slice that is not silent
// (a silent slice reads none).
std::uint64_t SliceReadBytes(const SoundShape& shape);

// Slots the initial audio part's mask does not cover, from SoundFlags alone.
std::uint32_t SpareSlots(std::uint16_t soundFlags);

// rawSliceSize is the header's SliceSize as stored: a negative i16 means
// 16-bit samples, its magnitude the slice size.
SoundShape DeriveSoundShape(std::uint16_t rawSliceSize, std::uint16_t sliceCount,
                            std::uint16_t soundFlags);

} // namespace orvane
