#include "AudioEncoder.h"

#include "audio/SampleDecoder.h"

#include <algorithm>
#include <cstdlib>

namespace orvane::testing {
std::int16_t ApplyCode(std::int16_t predictor, std::uint8_t code) {
    const int sum = predictor + DeltaTable[code];
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(sum & 0xFFFF));
}

namespace {

// The distinct steps in rising order, each with the lowest code that has it.
struct SortedSteps {
    std::array<int, 255> step{};
    std::array<std::uint8_t, 255> code{};
};

const SortedSteps& Sorted() {
    static const SortedSteps sorted = [] {
        SortedSteps s;
        std::size_t n = 0;
        for (int code = 255; code >= 129; --code) // -16384 .. -8
            s.step[n] = DeltaTable[static_cast<std::size_t>(code)],
            s.code[n++] = static_cast<std::uint8_t>(code);
        for (int code = 0; code < 128; ++code) // 0 .. 16384
            s.step[n] = DeltaTable[static_cast<std::size_t>(code)],
            s.code[n++] = static_cast<std::uint8_t>(code);
        return s;
    }();
    return sorted;
}

// Whether `code` beats `best` from `predictor` towards `target`: a smaller
// error, then a smaller step, then the lower code.
bool Better(std::int16_t predictor, std::int16_t target, int code, int best) {
    const auto& steps = DeltaTable;
    const int e = std::abs(ApplyCode(predictor, static_cast<std::uint8_t>(code)) - target);
    const int eb = std::abs(ApplyCode(predictor, static_cast<std::uint8_t>(best)) - target);
    if (e != eb)
        return e < eb;
    const int s = std::abs(static_cast<int>(steps[static_cast<std::size_t>(code)]));
    const int sb = std::abs(static_cast<int>(steps[static_cast<std::size_t>(best)]));
    return s != sb ? s < sb : code < best;
}

// The codes that can be the closest: the sum wraps at most once over the
// whole table (the steps span 32768), so the error falls and rises on at most
// two stretches; the closest code lies next to the wanted step, or to the
// wanted step one wrap up or down.
int Candidates(std::int16_t predictor, std::int16_t target, std::array<std::uint8_t, 9>& out) {
    const SortedSteps& s = Sorted();
    const int wanted = target - predictor;
    int n = 0;
    for (int shift : {0, 65536, -65536}) {
        const int w = wanted + shift;
        if (w < -16384 - 65536 / 2 || w > 16384 + 65536 / 2)
            continue;
        const auto at =
            static_cast<int>(std::lower_bound(s.step.begin(), s.step.end(), w) - s.step.begin());
        for (int i = at - 1; i <= at + 1; ++i)
            if (i >= 0 && i < 255)
                out[static_cast<std::size_t>(n++)] = s.code[static_cast<std::size_t>(i)];
    }
    return n;
}

} // namespace

std::uint8_t BestCode(std::int16_t predictor, std::int16_t target) {
    std::array<std::uint8_t, 9> candidates{};
    const int n = Candidates(predictor, target, candidates);
    int best = candidates[0];
    for (int i = 1; i < n; ++i)
        if (Better(predictor, target, candidates[static_cast<std::size_t>(i)], best))
            best = candidates[static_cast<std::size_t>(i)];
    return static_cast<std::uint8_t>(best);
}

std::uint8_t BestCodeLookingAhead(std::int16_t predictor, std::int16_t target, std::int16_t next) {
    std::array<std::uint8_t, 9> candidates{};
    const int n = Candidates(predictor, target, candidates);
    auto cost = [&](std::uint8_t code) {
        const std::int16_t now = ApplyCode(predictor, code);
        const std::int64_t e0 = now - target;
        const std::int64_t e1 = ApplyCode(now, BestCode(now, next)) - next;
        return e0 * e0 + e1 * e1;
    };
    std::uint8_t best = BestCode(predictor, target);
    std::int64_t bestCost = cost(best);
    for (int i = 0; i < n; ++i) {
        const std::uint8_t code = candidates[static_cast<std::size_t>(i)];
        const std::int64_t c = cost(code);
        if (c < bestCost) {
            best = code;
            bestCost = c;
        }
    }
    return best;
}

std::uint8_t ToUnsigned8(std::int16_t sample) {
    return static_cast<std::uint8_t>((sample >> 8) + 128);
}

Bytes EncodeRaw8Slice(std::span<const std::uint8_t> samples) {
    return Bytes(samples.begin(), samples.end());
}

namespace {

// Codes for one channel whose samples are `samples[first], samples[first +
// stride], ...`, from `predictor` on; each code also looks at the channel's
// next sample. The decoded samples go to `decoded` at the same places.
void CodeChannel(std::span<const std::int16_t> samples, std::size_t first, std::size_t stride,
                 std::int16_t& predictor, Bytes& out, std::size_t outFirst,
                 std::span<std::int16_t> decoded) {
    for (std::size_t i = first; i < samples.size(); i += stride) {
        const std::uint8_t code =
            i + stride < samples.size()
                ? BestCodeLookingAhead(predictor, samples[i], samples[i + stride])
                : BestCode(predictor, samples[i]);
        predictor = ApplyCode(predictor, code);
        out[outFirst + (i - first)] = code;
        if (!decoded.empty())
            decoded[i] = predictor;
    }
}

} // namespace

Bytes EncodeMono16Slice(std::span<const std::int16_t> samples, std::span<std::int16_t> decoded) {
    if (samples.empty())
        return {};
    Bytes out(samples.size() + 1);
    std::int16_t predictor = samples[0];
    PutU16(out.data(), static_cast<std::uint16_t>(predictor));
    if (!decoded.empty())
        decoded[0] = predictor;
    CodeChannel(samples, 1, 1, predictor, out, 2, decoded);
    return out;
}

Bytes EncodeStereo16Slice(std::span<const std::int16_t> samples, std::span<std::int16_t> decoded) {
    if (samples.size() < 2)
        return {};
    Bytes out(samples.size() + 2);
    std::array<std::int16_t, 2> predictor{samples[0], samples[1]};
    PutU16(out.data(), static_cast<std::uint16_t>(predictor[0]));
    PutU16(out.data() + 2, static_cast<std::uint16_t>(predictor[1]));
    if (!decoded.empty())
        decoded[0] = predictor[0], decoded[1] = predictor[1];
    // Sample i's code sits at i + 2: left codes at 4, 6, ..., right ones at 5, 7, ...
    for (std::size_t channel = 0; channel < 2; ++channel)
        CodeChannel(samples, 2 + channel, 2, predictor[channel], out, 4 + channel, decoded);
    return out;
}

// The decoder only takes an even slot's held-back code into the odd slot that
// is loaded right after it with data; otherwise the code is never decoded.
void InterleavedEncoder::SettleHeldBack(int slot, bool data) {
    if (heldBack_ && !(data && slot == heldSlot_ + 1))
        predictor_[0] = leftBeforeHeld_;
    heldBack_ = false;
}

Bytes InterleavedEncoder::EncodeSlice(int slot, std::span<const std::int16_t> samples,
                                      std::span<std::int16_t> decoded) {
    SettleHeldBack(slot, true);
    Bytes out(samples.size());
    const std::size_t firstIndex = static_cast<std::size_t>(slot) * sliceSize_;
    const bool holdsBack = sliceSize_ % 2 == 1 && slot % 2 == 0 && !samples.empty();
    for (std::size_t channelStart = 0; channelStart < 2 && channelStart < samples.size();
         ++channelStart) {
        const std::size_t channel = (firstIndex + channelStart) % 2;
        std::int16_t before = predictor_[channel];
        CodeChannel(samples, channelStart, 2, predictor_[channel], out, channelStart, decoded);
        if (holdsBack && channel == 0) {
            // The held-back code is the last sample, a left one: keep the
            // predictor before it, in case the decoder never takes that code.
            std::int16_t p = before;
            for (std::size_t i = channelStart; i + 1 < samples.size(); i += 2)
                p = ApplyCode(p, out[i]);
            leftBeforeHeld_ = p;
        }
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
