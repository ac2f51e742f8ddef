// Runs the export of one movie or of a batch. A batch is several movies, or
// folders, disc images and archives of movies (every movie below the folder or
// inside the image, in path order): each output option then names a folder,
// and each movie's outputs are named after the movie (NAME.rgb, NAME.wav,
// NAME.gif, NAME.jsonl, NAME/ for its PNG frames), a movie found below a
// folder or inside an image after its path there (MOVIES/INTRO.VMD gives
// MOVIES_INTRO). A movie that fails gets its one-line reason and the others
// are still exported; two movies are exported at a time, their text printed
// in order.
#pragma once

#include "ExportOptions.h"
#include "MovieExport.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

class Progress;

struct BatchMovie {
    std::string path;        // what is opened: a file, or "IMAGE:/PATH"
    std::string name;        // its outputs' name: the file name without its
                             // extension, or the stem of its path in a folder or image
    std::string shownPath;   // the argument, or the path below the folder or in the image
    std::uint64_t bytes = 0; // the movie's size, when a folder or image told it
};

// True when the arguments make a batch (more than one, or a folder or image).
bool IsBatch(const ExportOptions& options);

// The movies the arguments name. A folder's files named *.vmd that do not
// start as movies are among them, so that they get their reason. Folders and
// images without movies, and what in them cannot be read, add a line to
// `errors`.
std::vector<BatchMovie> CollectMovies(const std::vector<std::string>& arguments,
                                      std::vector<std::string>& errors);

// Where a movie's outputs go in a batch.
MovieOutputs BatchOutputs(const ExportOptions& options, const std::string& name);

// Exports every movie; returns the exit code (0, or 1 when any movie failed).
int RunExport(const ExportOptions& options, Progress& progress);

} // namespace orvane
