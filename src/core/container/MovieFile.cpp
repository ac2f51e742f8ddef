#include "MovieFile.h"

#include "MovieErrors.h"

#include <cerrno>
#include <limits>

namespace orvane {

namespace {
[[noreturn]] void RaiseFromErrno() {
    int code = errno;
    throw MovieIOError(code != 0 ? code : EIO);
}
} // namespace

MovieFile::~MovieFile() {
    Close();
}

bool MovieFile::Open(const std::string& path) {
    Close();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr)
        return false;
    // A directory opens on some systems but cannot be read: treat it as unopenable.
    if (std::fseek(f, 0, SEEK_END) != 0) {
        std::fclose(f);
        return false;
    }
    long end = std::ftell(f);
    if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
        std::fclose(f);
        return false;
    }
    file_ = f;
    size_ = static_cast<std::uint64_t>(end);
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
