// Whether an output would overwrite one of the program's inputs.
#pragma once

#include "Result.h"

#include <string>
#include <vector>

namespace orvane {

// True when both names exist and are the same file (device and inode).
bool IsSameFile(const std::string& a, const std::string& b);

// A failure naming `output` when it is the same file as any of `inputs`.
Result<> CheckNotAnInput(const std::string& output, const std::vector<std::string>& inputs);

} // namespace orvane
