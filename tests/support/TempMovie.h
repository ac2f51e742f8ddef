// A movie written to a temporary file for the decoder to open, removed again
// with the object.
#pragma once

#include "Bytes.h"

#include <filesystem>
#include <string>

namespace orvane::testing {

class TempMovie {
  public:
    explicit TempMovie(const Bytes& bytes);
    ~TempMovie();
    TempMovie(const TempMovie&) = delete;
    TempMovie& operator=(const TempMovie&) = delete;

    std::string Path() const { return path_.string(); }

  private:
    std::filesystem::path path_;
};

} // namespace orvane::testing
