// Exact palettes: colour pictures (RGB24) of at most 256 colours each turned
// into 8-bit pictures and palettes that show exactly those colours, at the
// palette's 6-bit precision (a component c is stored as round(c / 4), which
// gives c back whenever c is a multiple of 4 up to 252).
//
// The palettes are chosen so that the movie changes as little as it can from
// one frame to the next:
// - a pixel whose colour did not change keeps its index;
// - a frame whose colours are all in the current palette keeps the palette;
// - a frame that only recolours the previous one (every index of the
//   previous picture now shows one new colour, as in a fade) keeps every
//   index and changes only the palette;
// - a run of frames that each redraw much of the picture but together show
//   at most 256 combinations of colours (a cross-fade) gets one picture of
//   those combinations, and each frame after the first only changes the palette;
// - otherwise the palette changes: the colours the frame shares with it keep
//   their entries, the new ones take entries the frame does not use, and the
//   entries left over are filled with the colours of the frames that follow,
//   as long as each of those frames fits whole, so that they need no change.
#pragma once

#include "Bytes.h"
#include "HeldPicture.h"
#include "MovieParts.h"
#include "VideoEncoder.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane::encoder {

struct PalettedFrames {
    std::vector<Picture> pictures;
    std::vector<Palette> palettes; // the palette each picture is shown with
    std::vector<double> psnr;      // each picture's ShownPsnr against its colour picture
};

// A component's 6-bit palette value.
std::uint8_t SixBit(std::uint8_t component);

// Peak signal-to-noise ratio over RGB, in dB, of `picture` as the player
// shows it with `palette` (each component 4 x its 6-bit value) against `rgb`
// (3 bytes a pixel); infinity when they are the same.
double ShownPsnr(const Bytes& rgb, const Picture& picture, const Palette& palette);

// The first of `frames` with more than 256 colours at the palette's
// precision, or nothing when every frame has at most 256: then
// MakeExactPalettes takes them.
std::optional<std::size_t> FirstFrameOfManyColours(const std::vector<HeldPicture>& frames);

// The frames' pictures, width x height each, and their palettes. Returns
// nothing when a frame has more than 256 colours (`tooMany` then names the
// first such frame). Each frame is freed as soon as it has been used, so that
// a caller that moves its frames in never holds the colour pictures and the
// 8-bit ones whole at once.
std::optional<PalettedFrames> MakeExactPalettes(std::vector<HeldPicture> frames, int width,
                                                int height, std::size_t* tooMany = nullptr);

} // namespace orvane::encoder
