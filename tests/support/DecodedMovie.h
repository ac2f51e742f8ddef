// A whole movie decoded by the player's own decoder: the frame image and the
// palette after every frame, every audio slot hand-over, and the ring at the end.
#pragma once

#include "Bytes.h"
#include "MovieBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::testing {

struct Handover {
    int slot = 0;
    Bytes bytes; // the slot as it was handed over
};

struct DecodedMovie {
    int width = 0;
    int height = 0;
    int bitsPerSample = 0;
    int channels = 0;
    int sampleRate = 0;
    int slotBytes = 0;
    std::vector<Bytes> frames;
    std::vector<Palette> palettes;
    std::vector<Handover> handovers;
    Bytes ring;
};

// Loads `file` (written to a temporary file) and decodes every frame. Throws
// std::runtime_error with the decoder's reason when the movie is refused.
DecodedMovie DecodeWholeMovie(const Bytes& file);
// The same for a movie the player opens by name (a file, "IMAGE:/PATH").
DecodedMovie DecodeMovieNamed(const std::string& name);

// Little-endian 16-bit samples of a byte string.
std::vector<std::int16_t> Samples16(const Bytes& bytes);

} // namespace orvane::testing
