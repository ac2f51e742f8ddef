// The audio slice loader: fills one ring slot with a slice in the form the
// wave device plays it (unsigned 8-bit or signed 16-bit PCM, two channels
// interleaved left first) and hands the slot on.
//
//   layout           slot bytes  bytes in the file for a data slice
//   mono 8-bit       S           S samples
//   mono 16-bit      2S          initial sample (2), S - 1 code bytes
//   stereo 8-bit     2S          2S samples, left first
//   stereo 16-bit    4S          initial left (2), initial right (2), 2S - 2 codes
//   interleaved 16   2S          S codes alternating left, right; the predictors
//                                run on across slices
//
// Code bytes are read to the end of the slot and decoded in place. Slots are
// laid out by LoadHeader so that every read and write here stays in the ring:
// the slot is in range, S >= 1, and an odd interleaved slot's reach into the
// slot before it never goes below slot 0.
#include "audio/SampleDecoder.h"
#include "container/LittleEndian.h"
#include "container/TVMD.h"
#include "container/VmdLayout.h"

#include <cstring>

namespace orvane {

void TVMD::LoadAudioSlice(std::int32_t slot, bool silent, const DecodeListener& listener) {
    if (slot < 0 || slot >= GetSliceCount() || AudioRing.empty())
        return;
    const std::int32_t slotBytes = GetSlotBytes();
    const std::size_t s = HeaderU16(vmd::kSliceSize);
    std::uint8_t* d =
        AudioRing.data() + static_cast<std::size_t>(slot) * static_cast<std::size_t>(slotBytes);
    const SoundShape& sound = facts_.Sound;
    const bool sixteen = sound.bitsPerSample == 16;

    if (sound.stereo) {
        if (silent) {
            std::memset(d, sixteen ? 0 : 0x80, static_cast<std::size_t>(slotBytes));
        } else if (sixteen) {
            File.ReadAll(d + 2 * s - 2, 2 * s + 2);
            PredictorL = LoadI16(d + 2 * s - 2);
            PredictorR = LoadI16(d + 2 * s);
            StoreI16(d, PredictorL);
            StoreI16(d + 2, PredictorR);
            DecodeSamples(d + 4, static_cast<std::int32_t>(2 * s - 2), 2, PredictorL, PredictorR);
        } else {
            File.ReadAll(d, 2 * s);
        }
    } else if (sound.interleaved) {
        if (silent) {
            std::memset(d, 0, 2 * s);
        } else if (s % 2 == 0) {
            File.ReadAll(d + s, s);
            DecodeSamples(d, static_cast<std::int32_t>(s), 2, PredictorL, PredictorR);
        } else if (slot % 2 == 0) {
            // The last code byte read stays undecoded at d + 2s - 2: it is the
            // left half of a pair whose right half opens the next slice.
            File.ReadAll(d + s - 1, s);
            DecodeSamples(d, static_cast<std::int32_t>(s - 1), 2, PredictorL, PredictorR);
        } else {
            // Completes the pair held back by the slot before: its left sample
            // becomes that slot's last sample, its right one this slot's first.
            File.ReadAll(d + s, s);
            d[s - 1] = d[-2];
            DecodeSamples(d - 2, static_cast<std::int32_t>(s + 1), 2, PredictorL, PredictorR);
        }
    } else if (sixteen) {
        if (silent) {
            std::memset(d, 0, 2 * s);
        } else {
            File.ReadAll(d + s - 1, s + 1);
            std::int16_t predictor = LoadI16(d + s - 1);
            StoreI16(d, predictor);
            DecodeSamples(d + 2, static_cast<std::int32_t>(s - 1), 1, predictor, predictor);
        }
    } else {
        if (silent) {
            std::memset(d, 0x80, s);
        } else {
            File.ReadAll(d, s);
        }
    }

    if (listener.OnAudioSlice)
        listener.OnAudioSlice(slot, slotBytes, d);
}

} // namespace orvane
