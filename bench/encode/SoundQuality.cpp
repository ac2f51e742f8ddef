// How close the 16-bit sound coder comes to the input, against what the
// format's fixed steps allow: for each signal, the SNR of the encoder's own
// slices and of a beam search (width 16) over the same steps and the same
// slices, which keeps the 16 coded paths of least squared error at every
// sample. A signal whose beam search stays below 40 dB is bounded by the steps.
//
//   orvane_sound_quality [SOUND.wav...]
//
// Signals: each WAV file (16-bit, mono or stereo) at 100, 50 and 25 % level,
// a 20 Hz - 10 kHz sine sweep at -6 dBFS and white noise at -12 dBFS (RMS),
// both 10 s at 22050 Hz; slices of 1470 samples a channel (15 frames a second).
#include "AudioEncoder.h"
#include "WavInput.h"

#include "audio/SampleDecoder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace orvane::encoder;

constexpr std::size_t kSlice = 1470;
constexpr std::size_t kBeam = 16;

struct Signal {
    std::string name;
    int channels = 1;
    std::vector<std::int16_t> samples; // channels interleaved
};

// Codes by their step, for the nearest steps to a wanted delta.
struct SortedCodes {
    std::array<int, 255> step{};
    std::array<std::uint8_t, 255> code{};
    SortedCodes() {
        std::array<std::uint8_t, 255> codes{};
        for (int c = 0, n = 0; c < 256; ++c)
            if (c != 128) // the same step as code 0
                codes[static_cast<std::size_t>(n++)] = static_cast<std::uint8_t>(c);
        std::sort(codes.begin(), codes.end(), [](std::uint8_t a, std::uint8_t b) {
            return orvane::DeltaTable[a] < orvane::DeltaTable[b];
        });
        for (std::size_t i = 0; i < codes.size(); ++i) {
            code[i] = codes[i];
            step[i] = orvane::DeltaTable[codes[i]];
        }
    }
};

// One channel's samples from `first` on, every `stride`, starting from
// `predictor`: the decoded samples of the beam's best path.
void BeamChannel(const std::vector<std::int16_t>& in, std::size_t first, std::size_t end,
                 std::size_t stride, std::int16_t predictor, std::vector<std::int16_t>& out) {
    static const SortedCodes sorted;
    struct Path {
        std::int16_t predictor;
        double cost;
        std::size_t history; // index into the node list
    };
    struct Node {
        std::int16_t sample;
        std::size_t parent;
    };
    std::vector<Node> nodes;
    std::vector<Path> beam{{predictor, 0, SIZE_MAX}};
    std::vector<Path> next;
    for (std::size_t i = first; i < end; i += stride) {
        next.clear();
        const int target = in[i];
        for (const Path& p : beam) {
            for (int wrap : {0, 65536, -65536}) {
                const int wanted = target - p.predictor + wrap;
                const auto at = static_cast<int>(
                    std::lower_bound(sorted.step.begin(), sorted.step.end(), wanted) -
                    sorted.step.begin());
                for (int k = std::max(0, at - 4); k < std::min(255, at + 4); ++k) {
                    const std::int16_t s =
                        ApplyCode(p.predictor, sorted.code[static_cast<std::size_t>(k)]);
                    const double e = static_cast<double>(s - target);
                    next.push_back({s, p.cost + e * e, p.history});
                }
            }
        }
        // The best path for each predictor, then the kBeam best of those.
        std::sort(next.begin(), next.end(), [](const Path& a, const Path& b) {
            return a.predictor != b.predictor ? a.predictor < b.predictor : a.cost < b.cost;
        });
        next.erase(
            std::unique(next.begin(), next.end(),
                        [](const Path& a, const Path& b) { return a.predictor == b.predictor; }),
            next.end());
        const std::size_t keep = std::min(kBeam, next.size());
        std::partial_sort(next.begin(), next.begin() + static_cast<std::ptrdiff_t>(keep),
                          next.end(), [](const Path& a, const Path& b) { return a.cost < b.cost; });
        next.resize(keep);
        for (Path& p : next) {
            nodes.push_back({p.predictor, p.history});
            p.history = nodes.size() - 1;
        }
        beam.swap(next);
    }
    std::size_t at = beam.empty() ? SIZE_MAX : beam.front().history;
    std::size_t i = first + ((end - first - 1) / stride) * stride;
    for (; at != SIZE_MAX; at = nodes[at].parent, i -= stride)
        out[i] = nodes[at].sample;
}

double Snr(const std::vector<std::int16_t>& in, const std::vector<std::int16_t>& out) {
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
        signal += static_cast<double>(in[i]) * in[i];
        noise += std::pow(static_cast<double>(in[i]) - out[i], 2);
    }
    return noise == 0 ? INFINITY : 10 * std::log10(signal / noise);
}

void Measure(const Signal& s) {
    const std::size_t frame = static_cast<std::size_t>(s.channels);
    const std::size_t perSlice = kSlice * frame;
    std::vector<std::int16_t> coded(s.samples.size()), beam(s.samples.size());
    for (std::size_t from = 0; from < s.samples.size(); from += perSlice) {
        const std::size_t to = std::min(s.samples.size(), from + perSlice);
        const std::span<const std::int16_t> in(s.samples.data() + from, to - from);
        const std::span<std::int16_t> dec(coded.data() + from, to - from);
        if (s.channels == 1)
            EncodeMono16Slice(in, dec);
        else
            EncodeStereo16Slice(in, dec);
        // The slice's first sample of each channel is stored as it is.
        for (std::size_t c = 0; c < frame && from + c < to; ++c) {
            beam[from + c] = s.samples[from + c];
            if (from + c + frame < to)
                BeamChannel(s.samples, from + c + frame, to, frame, s.samples[from + c], beam);
        }
    }
    const double a = Snr(s.samples, coded), b = Snr(s.samples, beam);
    std::printf("%-34s %9.2f %9.2f %8.2f  %s\n", s.name.c_str(), a, b, std::isinf(a) ? 0.0 : b - a,
                a >= 40        ? "at least 40 dB"
                : b - a <= 0.5 ? "bounded by the steps"
                               : "SHORT");
}

Signal Scaled(const Signal& s, double level, const char* label) {
    Signal out{s.name + " " + label, s.channels, {}};
    for (std::int16_t v : s.samples)
        out.samples.push_back(static_cast<std::int16_t>(std::lround(v * level)));
    return out;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<Signal> signals;
    for (int i = 1; i < argc; ++i) {
        const auto read = orvane::encode::ReadWav(argv[i]);
        if (!read) {
            std::fprintf(stderr, "%s\n", read.Error().Message().c_str());
            return 1;
        }
        const orvane::encode::WavSound& wav = *read;
        if (wav.bits != 16) {
            std::fprintf(stderr, "%s: not 16-bit\n", argv[i]);
            return 1;
        }
        std::string name = argv[i];
        name = name.substr(name.find_last_of('/') + 1);
        const Signal s{name, wav.channels, wav.samples};
        signals.push_back(Scaled(s, 1.0, "100 %"));
        signals.push_back(Scaled(s, 0.5, "50 %"));
        signals.push_back(Scaled(s, 0.25, "25 %"));
    }
    const double rate = 22050;
    Signal sweep{"sweep 20 Hz-10 kHz -6 dBFS", 1, {}};
    double phase = 0;
    for (int i = 0; i < 10 * 22050; ++i) {
        const double t = i / (10.0 * rate);
        const double f = 20 * std::pow(10000.0 / 20, t);
        phase += 2 * std::numbers::pi * f / rate;
        sweep.samples.push_back(static_cast<std::int16_t>(std::lround(16384 * std::sin(phase))));
    }
    signals.push_back(sweep);
    Signal noise{"white noise -12 dBFS", 1, {}};
    std::mt19937 rng(7);
    std::normal_distribution<double> gauss(0, 32768 * std::pow(10, -12 / 20.0));
    for (int i = 0; i < 10 * 22050; ++i)
        noise.samples.push_back(
            static_cast<std::int16_t>(std::clamp(std::lround(gauss(rng)), -32768L, 32767L)));
    signals.push_back(noise);

    std::printf("%-34s %9s %9s %8s\n", "signal", "SNR dB", "beam dB", "gap");
    for (const Signal& s : signals)
        Measure(s);
    return 0;
}
