// Which picture files make up the movie: FRAMES as the command line gives them.
#pragma once

#include "Result.h"

#include <string>
#include <vector>

namespace orvane::encode {

// Natural order: runs of digits compare by their value, so f2 comes before f10.
bool NaturalLess(const std::string& a, const std::string& b);

// One argument with a '%' is a printf pattern (f%05d.png): the files for 0, 1,
// 2, ... (or from 1 when there is no 0) up to the first missing number. A
// folder gives its .png files in natural order. Anything else is a file.
// The files, or why they cannot be listed.
Result<std::vector<std::string>> ListFrames(const std::vector<std::string>& args);

} // namespace orvane::encode
