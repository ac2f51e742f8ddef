// Exports one movie: its text (--info, --json) to a stream, and the outputs
// asked for, each given the frames of the range as they are decoded.
#pragma once

#include "ExportOptions.h"
#include "Result.h"

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

namespace orvane {

// Where one movie's outputs go: one per row of ExportOutputs(), empty when
// not written.
using MovieOutputs = std::vector<std::string>;

// Things worth saying about a movie that exported.
using ExportNotes = std::vector<std::string>;

// Called after each frame written: frames done and frames to do.
using ExportProgress = std::function<void(std::int32_t done, std::int32_t total)>;

// `text` receives the --info and --json text; `batchName` is the movie's name
// in a batch's text (empty for a single movie). A failure is one line without
// the program's name.
Result<ExportNotes> ExportMovie(const std::string& moviePath, const MovieOutputs& outputs,
                                const ExportOptions& options, std::ostream& text,
                                const std::string& batchName, const ExportProgress& progress);

} // namespace orvane
