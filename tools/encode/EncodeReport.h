// What orvane-encode says of a movie it has made: its sound's pace, its
// sizes, how close its pictures and sound are to the inputs, and either how
// it compares with the original (--like) or where its frame rate came from.
#pragma once

#include "EncodeOptions.h"
#include "Fidelity.h"
#include "MovieEncoder.h"
#include "OriginalMovie.h"

#include <cstddef>
#include <cstdio>
#include <optional>

namespace orvane::encode {

struct MadeMovie {
    const EncodeOptions& o;
    const std::optional<encoder::OriginalShape>& like;
    int pictureWidth, pictureHeight; // the input pictures'
    int width, height;               // the movie's
    std::size_t picturesRead;
    const encoder::MovieInput& input;
    const encoder::EncodedMovie& movie;
    WorstFrame worst;
};

// Writes the report's lines to `log`.
void ReportMade(const MadeMovie& made, std::FILE* log);

} // namespace orvane::encode
