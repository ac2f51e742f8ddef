// Runs the export of one movie or of a batch. A batch is several movies, or
// folders of movies (their *.vmd files, in name order): each output option
// then names a folder, and each movie's outputs are named after the movie
// (NAME.rgb, NAME.wav, NAME.gif, NAME.jsonl, NAME/ for its PNG frames). A
// movie that fails gets its one-line reason and the others are still
// exported; two movies are exported at a time, their text printed in order.
#pragma once

#include "ExportOptions.h"
#include "MovieExport.h"

#include <string>
#include <vector>

namespace orvane {

class Progress;

struct BatchMovie {
    std::string path;
    std::string name; // the file name without its extension
};

// True when the arguments make a batch (more than one, or a folder).
bool IsBatch(const ExportOptions& options);

// The movies the arguments name; folders without movies add a line to `errors`.
std::vector<BatchMovie> CollectMovies(const std::vector<std::string>& arguments,
                                      std::vector<std::string>& errors);

// Where a movie's outputs go in a batch.
MovieOutputs BatchOutputs(const ExportOptions& options, const std::string& name);

// Exports every movie; returns the exit code (0, or 1 when any movie failed).
int RunExport(const ExportOptions& options, Progress& progress);

} // namespace orvane
