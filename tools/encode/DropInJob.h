// orvane-encode --like ORIGINAL with --subtitles FILE (the original with the
// text burnt in) or with FRAMES (the original with its pictures replaced from
// frame --first on): everything else kept, the sound's parts always.
#pragma once

#include "EncodeOptions.h"
#include "Result.h"

#include <string>

namespace orvane {
class OutputFile;
}

namespace orvane::encode {

// Writes the new movie to `out` as it is made (the caller commits it) and
// gives the report's lines for the log, or a failure naming the file at
// fault. A movie that would not fit a movie file's 32-bit positions is
// refused before a byte of it is written.
Result<std::string> WriteDropInMovie(const EncodeOptions& options, OutputFile& out);

} // namespace orvane::encode
