// Exports one movie: its text (--info, --json) to a stream, and the outputs
// asked for, each written as frames of the range are decoded.
#pragma once

#include "ExportOptions.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace orvane {

// Where one movie's outputs go (empty: not written).
struct MovieOutputs {
    std::string video; // "-" for standard output
    std::string audio;
    std::string pngDir;
    std::string gif;
    std::string stats;
    std::string webm;
    std::string webp;
};

struct MovieExportResult {
    bool ok = true;
    std::string error;              // why it failed, one line without the program's name
    std::vector<std::string> notes; // things worth saying on a success
};

// Called after each frame written: frames done and frames to do.
using ExportProgress = std::function<void(std::int32_t done, std::int32_t total)>;

// `text` receives the --info and --json text; `batchName` is the movie's name
// in a batch's text (empty for a single movie).
MovieExportResult ExportMovie(const std::string& moviePath, const MovieOutputs& outputs,
                              const ExportOptions& options, std::ostream& text,
                              const std::string& batchName, const ExportProgress& progress);

} // namespace orvane
