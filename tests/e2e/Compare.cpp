// Compares what the player showed and played with what orvane-export decodes.
//
//   orvane-e2e-compare frame VIDEO.rgb WIDTH HEIGHT FRAME SHOT.rgb SHOT_W SHOT_H ROWSTEP
//     SHOT is a screenshot of the whole window (raw RGB, menu bar on top). Its
//     client area, the bottom HEIGHT x ROWSTEP rows, must be frame FRAME of
//     VIDEO exactly, each frame row shown ROWSTEP times.
//   orvane-e2e-compare audio EXPECTED.wav CAPTURE.raw
//     CAPTURE holds signed 16-bit little-endian samples at the WAV's rate and
//     channel count. After leading and trailing silence, the two must last
//     within 5 % of each other and correlate at 0.99 or better, block by
//     block, with at most three dropouts of the sound server allowed for.
//
// Exit 0 when they match, 1 when they do not, 2 on bad use.
#include "WavFile.h"
#include "container/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

std::optional<Bytes> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

int CompareFrame(char** argv) {
    const auto video = ReadFile(argv[0]);
    const auto shot = ReadFile(argv[4]);
    if (!video || !shot) {
        std::cerr << "cannot read " << (video ? argv[4] : argv[0]) << '\n';
        return 2;
    }
    const long width = std::stol(argv[1]), height = std::stol(argv[2]), frame = std::stol(argv[3]);
    const long shotW = std::stol(argv[5]), shotH = std::stol(argv[6]), rowStep = std::stol(argv[7]);
    const std::size_t frameBytes = static_cast<std::size_t>(width * height * 3);
    if (video->size() < frameBytes * static_cast<std::size_t>(frame + 1)) {
        std::cerr << "the video has no frame " << frame << '\n';
        return 2;
    }
    if (shot->size() != static_cast<std::size_t>(shotW * shotH * 3)) {
        std::cerr << "the screenshot holds " << shot->size() << " bytes, not " << shotW << "x"
                  << shotH << "x3\n";
        return 2;
    }
    const long clientH = height * rowStep;
    const long menuH = shotH - clientH;
    std::cout << "window " << shotW << "x" << shotH << ", client area " << width << "x" << clientH
              << " below a menu bar of " << menuH << " rows\n";
    if (shotW != width || menuH <= 0 || menuH > 80) {
        std::cerr << "the window is not the surface's size plus a menu bar\n";
        return 1;
    }
    const std::uint8_t* expected = video->data() + frameBytes * static_cast<std::size_t>(frame);
    long mismatches = 0;
    for (long r = 0; r < clientH; ++r) {
        const std::uint8_t* got = shot->data() + ((menuH + r) * shotW) * 3;
        const std::uint8_t* want = expected + (r / rowStep) * width * 3;
        for (long x = 0; x < width; ++x) {
            if (std::memcmp(got + 3 * x, want + 3 * x, 3) == 0)
                continue;
            if (mismatches++ < 5)
                std::cerr << "pixel " << x << "," << r << ": shown " << int(got[3 * x]) << ","
                          << int(got[3 * x + 1]) << "," << int(got[3 * x + 2]) << ", decoded "
                          << int(want[3 * x]) << "," << int(want[3 * x + 1]) << ","
                          << int(want[3 * x + 2]) << '\n';
        }
    }
    std::cout << mismatches << " of " << width * clientH << " pixels differ\n";
    return mismatches == 0 ? 0 : 1;
}

struct Sound {
    std::vector<double> mono;
    int rate = 0;
    int channels = 0;
};

std::optional<Sound> ReadWav(const Bytes& b) {
    const auto wav = orvane::testing::ParseWav(b);
    if (!wav || wav->channels <= 0 || (wav->bitsPerSample != 8 && wav->bitsPerSample != 16))
        return std::nullopt;
    Sound s;
    s.rate = wav->sampleRate;
    s.channels = wav->channels;
    const std::size_t bytes = static_cast<std::size_t>(wav->bitsPerSample / 8);
    const std::size_t step = bytes * static_cast<std::size_t>(s.channels);
    for (std::size_t p = 0; p + step <= wav->data.size(); p += step) {
        double sum = 0;
        for (std::size_t c = 0; c < static_cast<std::size_t>(s.channels); ++c) {
            const std::uint8_t* at = wav->data.data() + p + c * bytes;
            sum += bytes == 1 ? (at[0] - 128) / 128.0 : orvane::LoadI16(at) / 32768.0;
        }
        s.mono.push_back(sum / s.channels);
    }
    if (s.rate <= 0)
        return std::nullopt;
    return s;
}

std::vector<double> ReadCapture(const Bytes& b, int channels) {
    std::vector<double> mono;
    const std::size_t step = 2 * static_cast<std::size_t>(channels);
    for (std::size_t p = 0; p + step <= b.size(); p += step) {
        double sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += orvane::LoadI16(b.data() + p + 2 * static_cast<std::size_t>(c)) / 32768.0;
        mono.push_back(sum / channels);
    }
    return mono;
}

// The samples from the first to the last one louder than the threshold.
std::vector<double> Trim(const std::vector<double>& x) {
    constexpr double kSilence = 0.01;
    auto loud = [](double v) { return std::fabs(v) > kSilence; };
    const auto first = std::find_if(x.begin(), x.end(), loud);
    if (first == x.end())
        return {};
    const auto last = std::find_if(x.rbegin(), x.rend(), loud).base();
    return std::vector<double>(first, last);
}

// Sums for a Pearson correlation, over any number of sample pairs.
struct Moments {
    double n = 0, sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;

    void Add(double x, double y) {
        n += 1, sa += x, sb += y, saa += x * x, sbb += y * y, sab += x * y;
    }
    void Add(const Moments& m) {
        n += m.n, sa += m.sa, sb += m.sb, saa += m.saa, sbb += m.sbb, sab += m.sab;
    }
    double Correlation() const {
        if (n < 2)
            return 0;
        const double cov = sab - sa * sb / n, va = saa - sa * sa / n, vb = sbb - sb * sb / n;
        return va > 0 && vb > 0 ? cov / std::sqrt(va * vb) : 0;
    }
};

// a[from, from + n) against b shifted by lag.
Moments Compare(const std::vector<double>& a, const std::vector<double>& b, std::size_t from,
                std::size_t n, long lag) {
    Moments m;
    for (std::size_t i = from; i < from + n && i < a.size(); ++i) {
        const long j = static_cast<long>(i) + lag;
        if (j < 0 || static_cast<std::size_t>(j) >= b.size())
            continue;
        m.Add(a[i], b[static_cast<std::size_t>(j)]);
    }
    return m;
}

long BestLag(const std::vector<double>& a, const std::vector<double>& b, std::size_t from,
             std::size_t n, long low, long high) {
    long best = low;
    double bestR = -2;
    for (long lag = low; lag <= high; ++lag) {
        const double r = Compare(a, b, from, n, lag).Correlation();
        if (r > bestR)
            bestR = r, best = lag;
    }
    return best;
}

int CompareAudio(char** argv) {
    const auto wavBytes = ReadFile(argv[0]);
    const auto captureBytes = ReadFile(argv[1]);
    if (!wavBytes || !captureBytes) {
        std::cerr << "cannot read " << (wavBytes ? argv[1] : argv[0]) << '\n';
        return 2;
    }
    const auto wav = ReadWav(*wavBytes);
    if (!wav) {
        std::cerr << argv[0] << ": not a PCM WAV file\n";
        return 2;
    }
    const std::vector<double> expected = Trim(wav->mono);
    const std::vector<double> captured = Trim(ReadCapture(*captureBytes, wav->channels));
    const double rate = wav->rate;
    std::cout << "decoded sound " << expected.size() / rate << " s, captured "
              << captured.size() / rate << " s (after silence)\n";
    if (expected.empty() || captured.empty()) {
        std::cerr << "one of the two sounds is silent\n";
        return 1;
    }
    const double ratio =
        static_cast<double>(captured.size()) / static_cast<double>(expected.size());

    // Block by block, a quarter of a second each. A sound server starved of
    // CPU runs dry now and then: it plays silence and then skips what it
    // missed (or, with other servers, plays it later). A block hit by such a
    // dropout is counted and left out; a few are tolerated, every other block
    // goes into one correlation that must be close to 1.
    constexpr int kMaxDropouts = 3;
    constexpr double kGarbled = 0.9;
    const std::size_t block = static_cast<std::size_t>(rate / 4);
    const long startWindow = static_cast<long>(rate / 10);
    const long gapWindow = static_cast<long>(rate / 4);
    const long oneMs = static_cast<long>(rate / 1000);
    Moments total;
    int dropouts = 0;
    long lag = BestLag(expected, captured, 0, block, -startWindow, startWindow);
    const long firstLag = lag;
    for (std::size_t from = 0; from < expected.size(); from += block) {
        const Moments m = Compare(expected, captured, from, block, lag);
        if (m.Correlation() >= kGarbled) {
            total.Add(m);
            continue;
        }
        ++dropouts;
        std::cout << "dropout near " << static_cast<double>(from) / rate << " s";
        // Does the sound go on later than before?
        const long later = BestLag(expected, captured, from, block, lag + oneMs, lag + gapWindow);
        if (Compare(expected, captured, from, block, later).Correlation() >= 0.99) {
            std::cout << ", the rest " << (later - lag) / rate * 1000 << " ms later";
            lag = later;
        }
        std::cout << '\n';
    }
    const double correlation = total.Correlation();
    std::cout << "lag " << firstLag << " samples, correlation " << correlation
              << ", duration ratio " << ratio << ", " << dropouts << " dropout(s)\n";
    const bool durationOk = std::fabs(ratio - 1.0) <= 0.05;
    const bool shapeOk = correlation >= 0.99;
    const bool dropoutsOk = dropouts <= kMaxDropouts;
    if (!durationOk)
        std::cerr << "the durations differ by more than 5 %\n";
    if (!shapeOk)
        std::cerr << "the sounds correlate below 0.99\n";
    if (!dropoutsOk)
        std::cerr << "more than " << kMaxDropouts << " dropouts\n";
    return durationOk && shapeOk && dropoutsOk ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "frame" && argc == 10)
        return CompareFrame(argv + 2);
    if (mode == "audio" && argc == 4)
        return CompareAudio(argv + 2);
    std::cerr << "usage: orvane-e2e-compare frame VIDEO.rgb WIDTH HEIGHT FRAME SHOT.rgb SHOT_W "
                 "SHOT_H ROWSTEP\n"
                 "       orvane-e2e-compare audio EXPECTED.wav CAPTURE.raw\n";
    return 2;
}
