// What a movie name read on the command line means for the files a tool
// writes: a movie inside a disc image or archive ("GAME.ISO:/MOVIES/INTRO.VMD")
// is read from the image file, which no output may replace, and nothing is
// ever written inside an image.
#pragma once

#include "Result.h"

#include <string>
#include <vector>

namespace orvane {

// A failure naming `output` when it names an entry inside a disc image or
// archive, when it is one of `inputs` (as CheckNotAnInput), or when it is the
// image an input inside an image is read from: such a name is no file of its
// own, so a same-file check on it alone would let the output replace the image.
Result<> CheckOutputAgainstInputs(const std::string& output,
                                  const std::vector<std::string>& inputs);

} // namespace orvane
