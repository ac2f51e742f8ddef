// Runs orvane-encode as a user does.
#pragma once

#include <filesystem>
#include <string>

namespace orvane::testing {

struct ToolRun {
    int exitCode;
    std::string err;
};

// `args` is appended to the command line as it is (quote paths yourself); the
// standard error passes through a file in `scratch`, removed afterwards.
ToolRun Encode(const std::string& args, const std::filesystem::path& scratch);

} // namespace orvane::testing
