// A file in a fresh temporary folder, removed with the object.
#pragma once

#include "EncoderNames.h"

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace orvane::testing {

class TempFile {
  public:
    explicit TempFile(const std::vector<std::uint8_t>& bytes,
                      const std::string& name = "movie.vmd");
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string path() const { return path_.string(); }
    std::filesystem::path dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
    std::filesystem::path path_;
};

std::vector<std::uint8_t> ReadWholeFile(const std::string& path);
// Writes `bytes` to `path`, making the folders it lies in.
void WriteWholeFileAt(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);
// The names in the folder `dir` (not the folders inside it).
std::set<std::string> Names(const std::filesystem::path& dir);

} // namespace orvane::testing
