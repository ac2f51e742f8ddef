// The movie file, opened for reading only. Failures raise MovieIOError.
// A loose file is read through stdio; a movie inside another file (see
// MovieSource.h) is read in place with pread over its region.
#pragma once

#include "MovieSource.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orvane {

class MovieFile {
  public:
    MovieFile() = default;
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    // Opens an existing regular file without ever blocking (a FIFO or a
    // device is refused, not waited on); false when it cannot be opened
    // (nothing raised), and OpenError() says why. A name that is not an
    // existing file goes to the installed MovieResolver, if any.
    bool Open(const std::string& path);
    const std::string& OpenError() const { return openError_; }
    void Close();
    bool IsOpen() const { return file_ != nullptr || region_.fd >= 0; }

    // Reads exactly n bytes; a shorter read raises MovieIOError(kReadEndedEarly).
    void ReadAll(void* dst, std::size_t n);
    // Reads up to n bytes and returns how many were read (fewer only at the end).
    std::size_t ReadSome(void* dst, std::size_t n);
    void Seek(std::uint64_t position);
    std::uint64_t Position() const;
    // Size of the file when it was opened.
    std::uint64_t Size() const { return size_; }

  private:
    bool OpenRegion(const MovieRegion& region);
    std::size_t ReadRegion(void* dst, std::size_t n);

    std::FILE* file_ = nullptr;
    // A movie inside another file: its region, the position within the
    // movie's own bytes, and room for whole raw sectors read at once.
    MovieRegion region_;
    std::uint64_t position_ = 0;
    std::vector<unsigned char> sectors_;
    std::uint64_t size_ = 0;
    std::string openError_;
};

} // namespace orvane
