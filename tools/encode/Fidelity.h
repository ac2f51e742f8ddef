// How faithful a movie made by orvane-encode is to what it was made from, as
// its summaries say it: the pictures' worst PSNR, the sound's SNR.
#pragma once

#include "Bytes.h"
#include "ExactPalette.h"
#include "MovieEncoder.h"

#include <cmath>
#include <cstddef>
#include <vector>

namespace orvane::encode {

// Signal-to-noise ratio of the decoded sound against the input's samples, in
// dB; infinite when they are equal.
double SoundSnr(const encoder::MovieInput& input, const encoder::Bytes& decoded);
// The same from the sums the encoder kept while it coded the slices.
double SoundSnr(const encoder::EncodedMovie& movie);

// The frame shown least faithfully, by its PSNR against its input.
struct WorstFrame {
    std::size_t frame = 0;
    double psnr = INFINITY; // infinite when every frame is exact
};

// Of the movie's frames made of the input pictures, with their PSNR.
WorstFrame FindWorstFrame(const encoder::PalettedFrames& paletted);

} // namespace orvane::encode
