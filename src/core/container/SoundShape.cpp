/*
 * Derives a movie's sound shape from its SliceSize, SliceCount and SoundFlags fields, and counts
 * the bytes one stored slice takes in the file.
 */
#include "SoundShape.h"

#include "VmdLayout.h"

namespace orvane {

std::uint32_t SpareSlots(std::uint16_t soundFlags) {
    return ((soundFlags & vmd::kSoundOneFewer) ? 1u : 0u) +
           ((soundFlags & vmd::kSoundLeadingSlice) ? 1u : 0u);
}

std::uint64_t SliceReadBytes(const SoundShape& shape) {
    const std::uint64_t s = shape.sliceSize;
    const bool sixteen = shape.bitsPerSample == 16;
    if (shape.stereo)
        return sixteen ? 2 * s + 2 : 2 * s; // 16-bit: both predictors first
    if (shape.interleaved)
        return s;
    return sixteen ? s + 1 : s; // 16-bit: the predictor's two bytes, then s - 1 codes
}

SoundShape DeriveSoundShape(std::uint16_t rawSliceSize, std::uint16_t sliceCount,
                            std::uint16_t soundFlags) {
    SoundShape f;
    // Bit 15 set marks a negative i16 whose magnitude is the slice size, e.g. raw 0xFF00 gives
    // 65536 - 65280 = 256 samples of 16 bits.
    const bool negative = (rawSliceSize & 0x8000) != 0;
    // Interleaved alone makes the sound 16-bit with two channels, even without the stereo flag.
    f.interleaved = (soundFlags & vmd::kSoundInterleaved16) != 0;
    f.stereo = (soundFlags & vmd::kSoundStereo) != 0;
    f.leadingSlice = (soundFlags & vmd::kSoundLeadingSlice) != 0;
    f.bitsPerSample = (negative || f.interleaved) ? 16 : 8;
    f.channels = (f.stereo || f.interleaved) ? 2 : 1;
    f.sliceSize = negative ? 65536u - rawSliceSize : rawSliceSize;
    f.sliceCount = sliceCount;
    f.spareSlots = SpareSlots(soundFlags);
    // An interleaved slice holds sliceSize codes for both channels together.
    f.slotBytes =
        std::uint64_t{f.sliceSize} * (f.bitsPerSample == 16 ? 2u : 1u) * (f.stereo ? 2u : 1u);
    // Example: sliceSize 256, 16-bit stereo gives slotBytes 1024, so 20 slices make a 20480-byte
    // ring.
    f.ringBytes = f.slotBytes * f.sliceCount;
    return f;
}

} // namespace orvane
