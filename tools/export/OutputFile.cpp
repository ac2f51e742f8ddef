#include "OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

OutputFile::~OutputFile() {
    if (file_ != nullptr)
        std::fclose(file_);
    if (!tempPath_.empty())
        ::unlink(tempPath_.c_str());
}

bool OutputFile::Fail(int code) {
    error_ = std::string("cannot be written: ") + std::strerror(code != 0 ? code : EIO);
    return false;
}

bool OutputFile::Create(const std::string& path) {
    path_ = path;
    // A directory (or anything else that is not a file) cannot be replaced
    // by the rename; say so now rather than after the whole export.
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return Fail(EISDIR);
    std::filesystem::path dir = std::filesystem::path(path).parent_path();
    std::string name = ((dir.empty() ? std::filesystem::path(".") : dir) /
                        ("." + std::filesystem::path(path).filename().string() + ".XXXXXX"))
                           .string();
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return Fail(errno);
    tempPath_ = name;
    // mkstemp makes the file readable by its owner only; a finished export
    // gets the permissions any new file would.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int code = errno;
        ::close(fd);
        return Fail(code);
    }
    return true;
}

bool OutputFile::Write(const void* data, std::size_t n) {
    if (file_ == nullptr)
        return false;
    errno = 0;
    if (n > 0 && std::fwrite(data, 1, n, file_) != n)
        return Fail(errno);
    return true;
}

bool OutputFile::Commit() {
    if (file_ == nullptr)
        return false;
    errno = 0;
    const bool flushed = std::fflush(file_) == 0;
    const int flushCode = errno;
    const bool closed = std::fclose(file_) == 0;
    const int closeCode = errno;
    file_ = nullptr;
    if (!flushed)
        return Fail(flushCode);
    if (!closed)
        return Fail(closeCode);
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0)
        return Fail(errno);
    tempPath_.clear();
    return true;
}

} // namespace orvane
