// Small movies that between them reach every kind of part, sound layout
// (with the leading-slice and one-fewer bits, odd interleaved slices, silent
// and masked slices), video method and LZ packing, palette changes and both
// table placements: the fuzzers' seeds and the exporter's golden digests.
#pragma once

#include "Bytes.h"
#include "MovieBuilder.h"
#include "VideoEncoder.h"

#include <string>
#include <vector>

namespace orvane::testing {

struct NamedMovie {
    std::string name;
    Bytes bytes;
};

std::vector<NamedMovie> VariedMovies();

// A picture with a gradient, a box and a little noise; `t` moves the box.
Picture Scene(int w, int h, int t);

} // namespace orvane::testing
