#include "AudioEncoder.h"

#include <cstdlib>

namespace orvane::testing {
namespace {

// Step magnitudes for indices 0..127: the spacing widens from 8 to 4096 as
// the steps grow.
std::array<std::int16_t, 256> BuildSteps() {
    std::array<std::int16_t, 256> steps{};
    for (int i = 0; i < 128; ++i) {
        int m = 0;
        if (i == 1)
            m = 8;
        else if (i >= 2 && i <= 32)
            m = 16 * (i - 1);
        else if (i >= 33 && i <= 96)
            m = 8 * (i + 31);
        else if (i >= 97 && i <= 112)
            m = 64 * (i - 81);
        else if (i >= 113 && i <= 120)
            m = 256 * (i - 105);
        else if (i >= 121 && i <= 125)
            m = 1024 * (i - 117);
        else if (i == 126)
            m = 12288;
        else if (i == 127)
            m = 16384;
        steps[static_cast<std::size_t>(i)] = static_cast<std::int16_t>(m);
        steps[static_cast<std::size_t>(i + 128)] = static_cast<std::int16_t>(-m);
    }
    return steps;
}

} // namespace

const std::array<std::int16_t, 256>& DeltaSteps() {
    static const std::array<std::int16_t, 256> steps = BuildSteps();
    return steps;
}

std::int16_t ApplyCode(std::int16_t predictor, std::uint8_t code) {
    const int sum = predictor + DeltaSteps()[code];
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sum & 0xFFFF));
}

std::uint8_t BestCode(std::int16_t predictor, std::int16_t target) {
    const auto& steps = DeltaSteps();
    int bestCode = 0;
    int bestError = 1 << 30;
    int bestStep = 0;
    for (int code = 0; code < 256; ++code) {
        const int error = std::abs(ApplyCode(predictor, static_cast<std::uint8_t>(code)) - target);
        const int step = std::abs(static_cast<int>(steps[static_cast<std::size_t>(code)]));
        if (error < bestError || (error == bestError && step < bestStep)) {
            bestCode = code;
            bestError = error;
            bestStep = step;
        }
    }
    return static_cast<std::uint8_t>(bestCode);
}

std::uint8_t ToUnsigned8(std::int16_t sample) {
    return static_cast<std::uint8_t>((sample >> 8) + 128);
}

Bytes EncodeRaw8Slice(std::span<const std::uint8_t> samples) {
    return Bytes(samples.begin(), samples.end());
}

Bytes EncodeMono16Slice(std::span<const std::int16_t> samples) {
    Bytes out;
    if (samples.empty())
        return out;
    std::int16_t predictor = samples[0];
    AppendI16(out, predictor);
    for (std::size_t i = 1; i < samples.size(); ++i) {
        const std::uint8_t code = BestCode(predictor, samples[i]);
        predictor = ApplyCode(predictor, code);
        out.push_back(code);
    }
    return out;
}

Bytes EncodeStereo16Slice(std::span<const std::int16_t> samples) {
    Bytes out;
    if (samples.size() < 2)
        return out;
    std::array<std::int16_t, 2> predictor{samples[0], samples[1]};
    AppendI16(out, predictor[0]);
    AppendI16(out, predictor[1]);
    for (std::size_t i = 2; i < samples.size(); ++i) {
        std::int16_t& p = predictor[i % 2];
        const std::uint8_t code = BestCode(p, samples[i]);
        p = ApplyCode(p, code);
        out.push_back(code);
    }
    return out;
}

// The decoder only takes an even slot's held-back code into the odd slot that
// is loaded right after it with data; otherwise the code is never decoded.
void InterleavedEncoder::SettleHeldBack(int slot, bool data) {
    if (heldBack_ && !(data && slot == heldSlot_ + 1))
        predictor_[0] = leftBeforeHeld_;
    heldBack_ = false;
}

Bytes InterleavedEncoder::EncodeSlice(int slot, std::span<const std::int16_t> samples) {
    SettleHeldBack(slot, true);
    Bytes out;
    out.reserve(samples.size());
    const std::size_t firstIndex = static_cast<std::size_t>(slot) * sliceSize_;
    const bool holdsBack = sliceSize_ % 2 == 1 && slot % 2 == 0;
    for (std::size_t i = 0; i < samples.size(); ++i) {
        std::int16_t& p = predictor_[(firstIndex + i) % 2];
        if (holdsBack && i + 1 == samples.size())
            leftBeforeHeld_ = p;
        const std::uint8_t code = BestCode(p, samples[i]);
        p = ApplyCode(p, code);
        out.push_back(code);
    }
    if (holdsBack) {
        heldBack_ = true;
        heldSlot_ = slot;
    }
    return out;
}

void InterleavedEncoder::SilentSlice(int slot) {
    SettleHeldBack(slot, false);
}

} // namespace orvane::testing
