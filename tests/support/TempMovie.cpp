/*
 * TempMovie writes the bytes to a uniquely named .vmd file in the temporary directory, throwing
 * with WriteFile's reason when that is not empty, and removes just that file when destroyed.
 */
#include "TempMovie.h"

#include "WriteFile.h"

#include <atomic>
#include <stdexcept>
#include <unistd.h>

namespace orvane::testing {

TempMovie::TempMovie(const Bytes& bytes) {
    static std::atomic<int> counter{0};
    path_ =
        std::filesystem::temp_directory_path() /
        ("orvane-writer-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".vmd");
    const std::string reason = WriteFile(path_.string(), bytes);
    if (!reason.empty())
        throw std::runtime_error(path_.string() + ": " + reason);
}

TempMovie::~TempMovie() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
}

} // namespace orvane::testing
