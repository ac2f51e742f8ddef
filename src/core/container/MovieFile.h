// The movie file, opened for reading only. Failures raise MovieIOError.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace orvane {

class MovieFile {
  public:
    MovieFile() = default;
    ~MovieFile();
    MovieFile(const MovieFile&) = delete;
    MovieFile& operator=(const MovieFile&) = delete;

    // Opens an existing regular file without ever blocking (a FIFO or a
    // device is refused, not waited on); false when it cannot be opened
    // (nothing raised), and OpenError() says why.
    bool Open(const std::string& path);
    const std::string& OpenError() const { return openError_; }
    void Close();
    bool IsOpen() const { return file_ != nullptr; }

    // Reads exactly n bytes; a shorter read raises MovieIOError(kReadEndedEarly).
    void ReadAll(void* dst, std::size_t n);
    // Reads up to n bytes and returns how many were read (fewer only at the end).
    std::size_t ReadSome(void* dst, std::size_t n);
    void Seek(std::uint64_t position);
    std::uint64_t Position() const;
    // Size of the file when it was opened.
    std::uint64_t Size() const { return size_; }

  private:
    std::FILE* file_ = nullptr;
    std::uint64_t size_ = 0;
    std::string openError_;
};

} // namespace orvane
