// Failures of the movie container. Reads and moves of the movie file that fail
// raise MovieIOError with the operating system's error code, or
// kReadEndedEarly when a read that demands all its bytes gets fewer. An
// allocation that cannot be met raises MovieOutOfMemory. Refusals of malformed
// movies are not exceptions: LoadHeader returns false and says why.
#pragma once

#include <stdexcept>
#include <string>

namespace orvane {

constexpr int kReadEndedEarly = 100;

// `where` names the part of the file the failed read was for ("the header",
// "frame 3's data"); empty when not known.
class MovieIOError : public std::runtime_error {
  public:
    explicit MovieIOError(int code, std::string where = {});
    int Code() const { return code_; }
    const std::string& Where() const { return where_; }

  private:
    int code_;
    std::string where_;
};

class MovieOutOfMemory : public std::runtime_error {
  public:
    MovieOutOfMemory() : std::runtime_error("out of memory") {}
};

// A one-line description of an error raised while reading a movie, for messages.
std::string DescribeMovieError(const std::exception& e);

} // namespace orvane
