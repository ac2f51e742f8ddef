// Palettes for pictures of more than 256 colours, made with libimagequant;
// the frames are mapped onto them by libimagequant, or with dithering by the
// Ditherer (Dither.h).
//
// The movie is cut into scenes where its colours change a lot: each scene gets
// one palette, made from a sample of its frames up to the first whose coarse
// colours differ from the scene's start in more than `sceneChange` of the
// pixels, and the scene lasts as long as frames are shown with that palette
// nearly as well as its first (PSNR of each frame against its own input). A palette changes only at
// a scene's start. Within a scene a pixel whose colour did not change keeps its index, so that
// dithering does not make still areas flicker.
#pragma once

#include "ExactPalette.h"
#include "Result.h"

#include <string>

namespace orvane::encode {

struct QuantizeSettings {
    bool dither = true;
    double sceneChange = 0.5; // share of pixels that starts a new scene
};

// The frames' pictures and palettes, or the reason libimagequant refused.
// Each frame is freed once no later frame needs it (see MakeExactPalettes).
Result<encoder::PalettedFrames> QuantizeFrames(std::vector<encoder::HeldPicture> frames, int width,
                                               int height, const QuantizeSettings& settings);

} // namespace orvane::encode
