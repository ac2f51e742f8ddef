// What a movie name read on the command line means for the files a tool
// writes: a movie inside a disc image or archive ("GAME.ISO:/MOVIES/INTRO.VMD")
// is read from the image file, which no output may replace, and nothing is
// ever written inside an image.
#pragma once

#include "Result.h"

#include <string>
#include <vector>

namespace orvane {

// The files `inputs` read: each name and, for a name inside an image, the
// image file too (a name inside an image is no file of its own, so a same-file
// check on it alone would let an output replace the image).
std::vector<std::string> FilesReadBy(const std::vector<std::string>& inputs);

// A failure naming `output` when it names an entry inside a disc image or
// archive; then, as CheckNotAnInput, when it is one of the files `inputs` read.
Result<> CheckOutputAgainstInputs(const std::string& output,
                                  const std::vector<std::string>& inputs);

} // namespace orvane
