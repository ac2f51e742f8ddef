/*
 * Measures fidelity in decibels. Sound SNR comes either from decoding the movie's sound bytes
 * against the input samples or from the signal and noise sums the encoder kept. The pictures'
 * worst PSNR comes from a scan of the per-frame values.
 */
#include "Fidelity.h"

#include <cmath>

namespace orvane::encode {

using namespace orvane::encoder;

double SoundSnr(const MovieInput& input, const Bytes& decoded) {
    const bool sixteen = ShapeOf(input.sound).bitsPerSample == 16;
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < input.samples.size(); ++i) {
        // Sixteen-bit samples are read as little-endian signed pairs. Eight-bit bytes are centred
        // on 128 and scaled by 256 to match 16-bit input, so byte 192 becomes 16384.
        const double out = sixteen
                               ? static_cast<std::int16_t>(decoded[2 * i] | decoded[2 * i + 1] << 8)
                               : (decoded[i] - 128) * 256.0;
        const double in = input.samples[i];
        signal += in * in;
        noise += (in - out) * (in - out);
    }
    // Zero noise gives infinity instead of a division by zero.
    if (noise == 0)
        return INFINITY;
    return 10 * std::log10(signal / noise);
}

double SoundSnr(const EncodedMovie& movie) {
    if (movie.soundNoise == 0)
        return INFINITY;
    return 10 * std::log10(movie.soundSignal / movie.soundNoise);
}

WorstFrame FindWorstFrame(const PalettedFrames& paletted) {
    WorstFrame worst;
    // Only a strictly smaller PSNR replaces the worst, so the earliest of equal frames is kept.
    for (std::size_t f = 0; f < paletted.psnr.size(); ++f)
        if (paletted.psnr[f] < worst.psnr)
            worst = {f, paletted.psnr[f]};
    return worst;
}

} // namespace orvane::encode
