/*
 * Runs the encoder binary through the shell with standard error redirected into a scratch file,
 * then reads and deletes that file and returns the exit status with the captured text.
 */
#include "EncodeRun.h"

#include "TempFile.h"

#include <cstdlib>
#include <sys/wait.h>

namespace orvane::testing {

ToolRun Encode(const std::string& args, const std::filesystem::path& scratch) {
    const std::filesystem::path errPath = scratch / "stderr.txt";
    const int status = std::system(
        (std::string(ORVANE_ENCODE_BIN) + " " + args + " 2>" + errPath.string()).c_str());
    const std::vector<std::uint8_t> err = ReadWholeFile(errPath.string());
    std::filesystem::remove(errPath);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(err.begin(), err.end())};
}

} // namespace orvane::testing
