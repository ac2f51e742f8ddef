// An output file written under a temporary name beside its final one and
// renamed into place only once it is complete, so that a failed export never
// leaves a partial file behind: until Commit succeeds, destroying the object
// removes what it wrote. A path that names a device, a FIFO or a socket
// (/dev/null, a pipe) is written directly and never replaced. Failures carry
// the operating system's reason.
#pragma once

#include <cstdio>
#include <string>

namespace orvane {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary file; false when it cannot (Error() says why).
    bool Create(const std::string& path);
    std::FILE* Stream() const { return file_; }
    // Writes n bytes; false on a failure (Error() says why).
    bool Write(const void* data, std::size_t n);
    // Flushes, closes and renames the file to its final name.
    bool Commit();
    // "cannot be written: <reason>".
    const std::string& Error() const { return error_; }

  private:
    bool Fail(int code);

    std::FILE* file_ = nullptr;
    std::string path_;
    std::string tempPath_;
    std::string error_;
};

} // namespace orvane
