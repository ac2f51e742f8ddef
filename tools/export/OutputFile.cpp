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
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status))
        return Fail(EISDIR);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // A device, a FIFO or a socket (/dev/null, /dev/stdout, a pipe to
        // another program) is written to directly: it must never be replaced
        // by a file, and there is nothing partial to remove from it.
        file_ = std::fopen(path.c_str(), "wb");
        return file_ != nullptr || Fail(errno);
    }
    // A link to a file: the file it names is replaced, the link stays.
    if (fs::is_symlink(fs::symlink_status(path, ec))) {
        const fs::path target = fs::canonical(path, ec);
        if (!ec)
            path_ = target.string();
    }
    const fs::path dir = fs::path(path_).parent_path();
    std::string name = ((dir.empty() ? fs::path(".") : dir) /
                        ("." + fs::path(path_).filename().string() + ".XXXXXX"))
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
    if (tempPath_.empty())
        return true; // written in place
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0)
        return Fail(errno);
    tempPath_.clear();
    return true;
}

} // namespace orvane
