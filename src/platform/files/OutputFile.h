// The one writer of every program. An output appears only when it is
// complete: a regular file (new or replaced) is written under a hidden
// temporary name in its own folder and renamed to its name by Commit(); a
// link keeps pointing at its file, which is the one replaced. A device, a FIFO
// or a socket (/dev/null, a pipe into another program) and "-" (standard
// output) are written in place and never replaced. Destroyed without a
// successful Commit(), an output removes what it wrote.
//
// OutputFile::Kind::RegularInPlace is for outputs that another program has
// made and reads back through a descriptor it keeps open (a desktop's
// thumbnail service): only a regular file is written; an existing one is
// emptied and written in place (left empty, not half written, when the
// writing fails); a new one is made as above. Anything else ("-", a device, a
// FIFO, a socket, a folder) is refused without being opened.
//
// Failures are one line naming the file: "NAME: cannot be written: REASON".
// Temporary files are listed with the interrupted-run cleanup (ExitCleanly.h)
// while they exist. An OutputFile is used by one thread at a time.
#pragma once

#include "Result.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace orvane {

class OutputFile {
  public:
    OutputFile() = default;
    ~OutputFile();
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    enum class Kind { Any, RegularInPlace };

    // Creates the temporary file (or opens the device, pipe or standard output).
    Result<> Open(const std::string& path, Kind kind = Kind::Any);
    std::FILE* Stream() const { return file_; }
    // Writes all of `data`; the failure carries the OS reason.
    Result<> Write(const void* data, std::size_t n);
    // Closes the stream and gives the file its name.
    Result<> Commit();
    // Closes and removes the temporary file.
    void Discard();
    // True for standard output, a device, a FIFO or a socket.
    bool InPlace() const { return inPlace_; }
    const std::string& Path() const { return path_; }

  private:
    Failure Fail(int code) const;
    Result<> OpenTemporary();
    Result<> OpenRegularInPlace();

    std::string path_;     // as the user named it
    std::string target_;   // the file renamed over (a link's file)
    std::string tempPath_; // empty when written in place
    std::FILE* file_ = nullptr;
    bool inPlace_ = false;
    bool emptyOnFailure_ = false; // an existing regular file written in place
};

// How standard output is named in messages.
inline constexpr const char* kStandardOutputName = "standard output";

// Writes `bytes` to `path` as one OutputFile.
Result<> WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                        OutputFile::Kind kind = OutputFile::Kind::Any);

// Whether an output could be written, checked before any work: its folder
// exists and takes new files, and an existing file is neither a folder nor
// read-only. "-" always can. Nothing is created.
Result<> CheckWritable(const std::string& path);

// The hidden temporary name beside `name` in `folder`, with `suffix` (the
// random part's pattern) after it, cut so that it fits the folder's limit for
// a name.
std::string TemporaryName(const std::string& folder, const std::string& name,
                          const std::string& suffix);

} // namespace orvane
