// orvane-encode --like ORIGINAL --subtitles FILE: the original with the text
// burnt in, everything else kept.
#pragma once

#include "Bytes.h"
#include "EncodeOptions.h"

#include <string>

namespace orvane::encode {

struct DropInResult {
    testing::Bytes file;
    std::string report; // lines for the log, once the file is written
};

// Throws std::runtime_error with a message naming the file at fault.
DropInResult MakeSubtitledDropIn(const EncodeOptions& options);

} // namespace orvane::encode
