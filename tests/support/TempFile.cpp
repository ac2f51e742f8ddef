/*
 * TempFile makes a fresh folder under the system temporary directory, named from the process id
 * and a process-wide counter, writes one file into it and removes the whole folder on destruction,
 * so tests may add files next to it. The free functions read a whole file, write one while
 * creating its folders, and list a folder's entries.
 */
#include "TempFile.h"

#include <atomic>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>

namespace orvane::testing {

TempFile::TempFile(const std::vector<std::uint8_t>& bytes, const std::string& name) {
    // The atomic counter keeps folders apart within one process, even across threads; the process
    // id separates processes.
    static std::atomic<int> counter{0};
    dir_ = std::filesystem::temp_directory_path() /
           ("orvane-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(dir_);
    path_ = dir_ / name;
    std::ofstream out(path_, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write covers both a failed open and a failed write.
    if (!out)
        throw std::runtime_error("cannot write " + path_.string());
}

TempFile::~TempFile() {
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteWholeFileAt(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream is flushed and closed at the end of the statement; nothing is reported
    // back to the caller.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

std::set<std::string> Names(const std::filesystem::path& dir) {
    std::set<std::string> names;
    // Lists only the direct entries of `dir` without descending; throws when `dir` cannot be read.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.insert(entry.path().filename().string());
    return names;
}

} // namespace orvane::testing
