// orvane-encode --like ORIGINAL with --subtitles FILE (the original with the
// text burnt in) or with FRAMES (the original with its pictures replaced from
// frame --first on): everything else kept, the sound's parts always.
#pragma once

#include "Bytes.h"
#include "EncodeOptions.h"
#include "Result.h"

#include <string>

namespace orvane::encode {

struct DropInResult {
    encoder::Bytes file;
    std::string report; // lines for the log, once the file is written
};

// The new movie, or a failure naming the file at fault.
Result<DropInResult> MakeDropInMovie(const EncodeOptions& options);

} // namespace orvane::encode
