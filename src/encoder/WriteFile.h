// Writes fixture and demo movies to disk, for tests and tools.
#pragma once

#include "Bytes.h"

#include <string>

namespace orvane::testing {

// Writes `bytes` to `path`, replacing the file. Returns an empty string on
// success, otherwise the reason the file could not be written.
std::string WriteFile(const std::string& path, const Bytes& bytes);

} // namespace orvane::testing
