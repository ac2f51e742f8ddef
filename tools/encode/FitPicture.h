// --scale-to-fit: pictures of another size made the size of the movie they go in.
#pragma once

#include "Bytes.h"

namespace orvane::encode {

// A picture of `w` x `h` (RGB24) as the player shows one of `movieW` x
// `movieH`: scaled to fit inside it, keeping its shape, centred on black.
encoder::Bytes ScaleToFit(const encoder::Bytes& rgb, int w, int h, int movieW, int movieH);

} // namespace orvane::encode
