// An output file that appears only when it is complete: it is written under a
// temporary name in the same folder and renamed to its own name by Commit().
// Destroyed without a successful Commit(), it removes what it wrote. A path
// naming a device, a FIFO or a socket (/dev/null, a pipe into another
// program) is written directly and never replaced.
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

    // Creates the temporary file; returns an empty string or the reason it failed.
    std::string Open(const std::string& path);
    std::FILE* Stream() const { return file_; }
    int Descriptor() const;
    // Closes the stream and gives the file its name; an empty string or the reason.
    std::string Commit();
    // Closes and removes the temporary file.
    void Discard();

  private:
    std::string path_;
    std::string tempPath_;
    std::FILE* file_ = nullptr;
};

} // namespace orvane
