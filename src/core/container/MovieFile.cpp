#include "MovieFile.h"

#include "MovieErrors.h"

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {
[[noreturn]] void RaiseFromErrno() {
    int code = errno;
    throw MovieIOError(code != 0 ? code : EIO);
}
// What a file that is not a regular file is, for the reason it is refused.
std::string KindOfFile(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode))
        return "a character device";
    if (S_ISBLK(mode))
        return "a block device";
    if (S_ISSOCK(mode))
        return "a socket";
    return "not a regular file";
}
} // namespace

MovieFile::~MovieFile() {
    Close();
}

bool MovieFile::Open(const std::string& path) {
    Close();
    openError_.clear();
    // O_NONBLOCK: opening a FIFO with no writer would wait for one forever.
    // Only regular files are kept, so the flag never affects a read.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        openError_ = std::strerror(errno);
        return false;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        openError_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        const std::string kind = KindOfFile(st.st_mode);
        openError_ = kind == "not a regular file" ? kind : "it is " + kind + ", not a regular file";
        ::close(fd);
        return false;
    }
    std::FILE* f = ::fdopen(fd, "rb");
    if (f == nullptr) {
        openError_ = std::strerror(errno);
        ::close(fd);
        return false;
    }
    file_ = f;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

void MovieFile::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

std::size_t MovieFile::ReadSome(void* dst, std::size_t n) {
    if (n == 0)
        return 0;
    errno = 0;
    std::size_t got = std::fread(dst, 1, n, file_);
    if (got < n && std::ferror(file_)) {
        std::clearerr(file_);
        RaiseFromErrno();
    }
    return got;
}

void MovieFile::ReadAll(void* dst, std::size_t n) {
    if (ReadSome(dst, n) != n)
        throw MovieIOError(kReadEndedEarly);
}

void MovieFile::Seek(std::uint64_t position) {
    if (position > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) {
        throw MovieIOError(EINVAL);
    }
    errno = 0;
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0)
        RaiseFromErrno();
}

std::uint64_t MovieFile::Position() const {
    errno = 0;
    long p = std::ftell(file_);
    if (p < 0)
        RaiseFromErrno();
    return static_cast<std::uint64_t>(p);
}

} // namespace orvane
