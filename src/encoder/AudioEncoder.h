// Encoders for audio slice payloads. 8-bit sound is stored as it is played;
// 16-bit sound as one code byte per sample: the code selects a step of the
// delta table, the step is added (wrapping at 16 bits) to the channel's
// predictor, and the predictor is the sample. The encoder picks, sample by
// sample, a code whose step brings the predictor close to the wanted sample
// (looking one sample ahead), and runs its predictors exactly as the player's
// decoder will.
#pragma once

#include "Bytes.h"

#include <array>
#include <cstdint>
#include <span>

namespace orvane::testing {

// The sample the decoder produces from `predictor` and `code` (wrap16 addition).
std::int16_t ApplyCode(std::int16_t predictor, std::uint8_t code);

// The code whose result from `predictor` lies closest to `target`; on a tie
// the smaller step.
std::uint8_t BestCode(std::int16_t predictor, std::int16_t target);

// The code for `target` that also leaves the channel's `next` sample within
// reach: of the codes close to `target`, the one whose own error and the
// error of the best code after it have the least sum of squares.
std::uint8_t BestCodeLookingAhead(std::int16_t predictor, std::int16_t target, std::int16_t next);

// Signed 16-bit sample to the unsigned 8-bit sample a Mono/Stereo 8-bit slice holds.
std::uint8_t ToUnsigned8(std::int16_t sample);

// Mono 8-bit and Stereo 8-bit slices: the samples as they are (stereo left first).
Bytes EncodeRaw8Slice(std::span<const std::uint8_t> samples);

// The 16-bit slice encoders below code each sample looking one sample of its
// channel ahead. When `decoded` is given (as long as `samples`), it receives
// the samples the player's decoder will produce from the slice.

// Mono 16-bit: the first sample as an i16, then S - 1 codes from it (S + 1 bytes).
Bytes EncodeMono16Slice(std::span<const std::int16_t> samples,
                        std::span<std::int16_t> decoded = {});

// Stereo 16-bit: `samples` holds S frames, left first. The first frame's two
// samples as i16, then 2S - 2 codes alternating left, right (2S + 2 bytes).
Bytes EncodeStereo16Slice(std::span<const std::int16_t> samples,
                          std::span<std::int16_t> decoded = {});

// Interleaved 16-bit: S codes per slice and no initial samples; the two
// predictors run on across slices and start at 0 in a new movie. The codes
// alternate left, right through the whole sound: in ring slot k the first
// code belongs to sample k * S, so with an odd S an even slot ends with a
// held-back left code that the next (odd) slot decodes. A held-back code that
// the next slot does not decode (a silent slot follows, or the ring wraps to
// slot 0 from an even last slot) is lost; the encoder then forgets it too, as
// the decoder does, and the lost sample stays whatever the ring held.
class InterleavedEncoder {
  public:
    explicit InterleavedEncoder(std::size_t sliceSize) : sliceSize_(sliceSize) {}

    // The slice for ring slot `slot`; `samples` holds S samples in the ring's
    // order: sample i belongs to the left channel when slot * S + i is even.
    // `decoded` as above; a held-back code that is later lost is not undone there.
    Bytes EncodeSlice(int slot, std::span<const std::int16_t> samples,
                      std::span<std::int16_t> decoded = {});
    // A silent slice loaded into `slot`: the predictors stay as they are.
    void SilentSlice(int slot);

    std::int16_t PredictorL() const { return predictor_[0]; }
    std::int16_t PredictorR() const { return predictor_[1]; }

  private:
    void SettleHeldBack(int slot, bool data);

    std::size_t sliceSize_;
    std::array<std::int16_t, 2> predictor_{};
    bool heldBack_ = false; // an even slot's last code is waiting for the next slot
    int heldSlot_ = 0;
    std::int16_t leftBeforeHeld_ = 0;
};

} // namespace orvane::testing
