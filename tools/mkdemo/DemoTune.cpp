/*
 * Builds the demo's sound as signed 16-bit mono samples. A looping melody and a looping bass are
 * each synthesised into one shared buffer of doubles, then rounded and clamped into the 16-bit
 * range. Each voice walks its note list from sample 0 and wraps back to the first note until the
 * buffer is full, so the tune repeats for any length asked.
 */
#include "DemoTune.h"

#include <algorithm>
#include <cmath>

namespace orvane::mkdemo {
namespace {

constexpr double kPi = 3.14159265358979323846;
// At 44100 samples a second one eighth note is 11025 samples.
constexpr double kBeat = 0.25; // seconds per eighth note

struct Note {
    int key;   // MIDI note number, 0 for a rest
    int beats; // length in eighth notes
};

// Eight bars in C major pentatonic; the tune repeats for as long as the movie lasts.
constexpr Note kMelody[] = {
    {76, 1}, {79, 1}, {81, 2}, {79, 1}, {76, 1}, {74, 2}, {72, 1}, {74, 1},
    {76, 1}, {79, 1}, {76, 4}, {81, 1}, {84, 1}, {81, 1}, {79, 1}, {76, 2},
    {79, 2}, {74, 1}, {76, 1}, {74, 1}, {72, 1}, {72, 4},
};
constexpr Note kBass[] = {
    {48, 4}, {43, 4}, {45, 4}, {43, 4}, {41, 4}, {43, 4}, {48, 4}, {48, 4},
};

double Frequency(int key) {
    // Key 69 gives 440 Hz and each 12 keys double it, so key 81 gives 880 Hz.
    return 440.0 * std::pow(2.0, (key - 69) / 12.0);
}

// A plucked shape: 8 ms attack, exponential decay, 20 ms fade at the end.
double Envelope(double t, double length, double decay) {
    // The attack ramps linearly over 8 ms, so at 4 ms it is 0.5; the release reaches 0 at the
    // note's end.
    const double attack = std::min(1.0, t / 0.008);
    const double release = std::clamp((length - t) / 0.02, 0.0, 1.0);
    return attack * std::exp(-t / decay) * release;
}

template <std::size_t N>
void AddVoice(std::vector<double>& mix, int rate, const Note (&notes)[N], double level,
              double decay, bool bright) {
    std::size_t at = 0;
    // The index wraps modulo N so the notes loop; the walk stops once `at` passes the end of the
    // buffer.
    for (std::size_t i = 0; at < mix.size(); i = (i + 1) % N) {
        // The length is truncated to whole samples, so 2 beats at 22050 Hz give 11025 samples.
        const auto length = static_cast<std::size_t>(notes[i].beats * kBeat * rate);
        if (notes[i].key != 0) {
            const double f = Frequency(notes[i].key);
            const double seconds = static_cast<double>(length) / rate;
            // A note crossing the buffer end is cut off there.
            for (std::size_t s = 0; s < length && at + s < mix.size(); ++s) {
                const double t = static_cast<double>(s) / rate;
                double v = std::sin(2 * kPi * f * t);
                if (bright)
                    v += 0.3 * std::sin(4 * kPi * f * t) + 0.1 * std::sin(6 * kPi * f * t);
                mix[at + s] += level * Envelope(t, seconds, decay) * v;
            }
        }
        // Rests still advance the position.
        at += length;
    }
}

} // namespace

std::vector<std::int16_t> RenderTune(int sampleRate, std::size_t sampleCount) {
    std::vector<double> mix(sampleCount, 0.0);
    // Notes within a voice never overlap, so the peak is at most 7000 × 1.4 + 5000 = 14800, inside
    // the 16-bit range.
    AddVoice(mix, sampleRate, kMelody, 7000.0, 0.35, true);
    AddVoice(mix, sampleRate, kBass, 5000.0, 0.8, false);
    std::vector<std::int16_t> out(sampleCount);
    std::transform(mix.begin(), mix.end(), out.begin(), [](double v) {
        // The clamp is symmetric, so -32768 never appears.
        return static_cast<std::int16_t>(std::clamp(std::lround(v), -32767L, 32767L));
    });
    return out;
}

} // namespace orvane::mkdemo
