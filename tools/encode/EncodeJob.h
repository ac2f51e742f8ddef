// The whole of orvane-encode after its command line: read the pictures and the
// sound, choose the palettes and the sound's slices, encode, and write the
// movie under a temporary name that becomes OUT only once it is complete.
#pragma once

#include "EncodeOptions.h"

#include <cstdio>

namespace orvane::encode {

// Reports (and progress, when `log` is a terminal) go to `log`; an error is
// one line "orvane-encode: reason". Returns the exit code: 0, or 1 on an error.
int RunEncode(const EncodeOptions& options, std::FILE* log);

} // namespace orvane::encode
