// Movies whose part tables say other things than what the frame reader reads
// (audio parts with a meaningless size, sound parts in a movie without sound,
// an empty picture): whatever describes a movie's frames must describe what
// the reader met, not what the tables claim.
#pragma once

#include "Bytes.h"
#include "MovieBuilder.h"

#include <string>
#include <vector>

namespace orvane::testing {

struct MisleadingMovie {
    std::string name;
    Bytes bytes;
    // Each video part's method as the reader meets it ("null": none read).
    std::vector<std::string> methods;
};

// Three 4 x 2 frames, each a slice of sound and a raw picture.
std::vector<MisleadingMovie> MisleadingMovies();

} // namespace orvane::testing
