/*
 * MovieFile reads a movie either from a regular file through stdio or, when the path names no file
 * and an installed resolver finds it, from a region of another descriptor through pread. A region
 * is flat or a run of raw sectors whose payload sits at payloadOffset in each, and ReadRegion maps
 * the logical position onto them. Seek and Position use the stream in the first case and position_
 * in the second. Read failures raise MovieIOError; Open reports refusal through openError_ and
 * false.
 */
#include "MovieFile.h"

#include "MovieErrors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace {
// A zero errno is replaced by EIO, so the raised error never carries code 0.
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
        const int code = errno;
        // A name that is no file may be a movie inside one ("GAME.ISO:/INTRO.VMD").
        if (const MovieResolver resolve = InstalledMovieResolver();
            resolve != nullptr && (code == ENOENT || code == ENOTDIR)) {
            MovieSourceAnswer answer = resolve(path);
            if (answer.kind == MovieSourceAnswer::Kind::Found)
                return OpenRegion(answer.region);
            if (answer.kind == MovieSourceAnswer::Kind::Failed) {
                openError_ = answer.reason;
                return false;
            }
        }
        openError_ = std::strerror(code);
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
    // On success the stream owns fd and Close's fclose closes it; on failure fd is closed here.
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

bool MovieFile::OpenRegion(const MovieRegion& region) {
    // A zero payload would divide by zero in ReadRegion, and a payload that overruns its sector
    // would read foreign bytes; the refused fd is closed here because the region is not kept.
    if (region.fd < 0 || region.payloadBytes == 0 || region.payloadOffset > region.sectorBytes ||
        region.payloadBytes > region.sectorBytes - region.payloadOffset) {
        if (region.fd >= 0)
            ::close(region.fd);
        openError_ = "the movie's place in its image is unreadable";
        return false;
    }
    region_ = region;
    position_ = 0;
    size_ = region.length;
    return true;
}

void MovieFile::Close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (region_.fd >= 0) {
        ::close(region_.fd);
        region_ = MovieRegion{};
        sectors_.clear();
        sectors_.shrink_to_fit();
    }
}

namespace {
// pread until n bytes or the end of the file; a failure raises.
std::size_t ReadAt(int fd, unsigned char* dst, std::size_t n, std::uint64_t offset) {
    std::size_t done = 0;
    // pread may return fewer bytes than asked, so it loops; EINTR retries, and 0 means end of file
    // and returns a short count.
    while (done < n) {
        const ssize_t got = ::pread(fd, dst + done, n - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            RaiseFromErrno();
        }
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}
// Raw sectors read with one pread at a time: 64 of 2352 bytes are 147 KiB,
// more than most frames, so a frame costs one call.
constexpr std::uint64_t kSectorsPerRead = 64;
} // namespace

std::size_t MovieFile::ReadRegion(void* dst, std::size_t n) {
    // Reads are cut to what is left of the region's length; a position past the end gives 0 bytes.
    const std::uint64_t left = region_.length - std::min(region_.length, position_);
    n = static_cast<std::size_t>(std::min<std::uint64_t>(n, left));
    auto* out = static_cast<unsigned char*>(dst);
    if (region_.Flat()) {
        const std::size_t got = ReadAt(region_.fd, out, n, region_.start + position_);
        position_ += got;
        return got;
    }
    const std::uint64_t payload = region_.payloadBytes;
    std::size_t done = 0;
    while (done < n) {
        // With 2048 payload bytes per 2352-byte sector and position_ 5000, sector is 2 and within
        // is 904, so reading starts at start + 2 × 2352 + payloadOffset + 904.
        const std::uint64_t sector = position_ / payload;
        const std::uint64_t within = position_ % payload;
        const std::uint64_t inFirst = std::min<std::uint64_t>(payload - within, n - done);
        const std::uint64_t sectorAt = region_.start + sector * region_.sectorBytes;
        if (inFirst == n - done) {
            // The rest lies in one sector: read it straight into place.
            const std::size_t want = static_cast<std::size_t>(inFirst);
            const std::size_t got =
                ReadAt(region_.fd, out + done, want, sectorAt + region_.payloadOffset + within);
            done += got;
            position_ += got;
            break;
        }
        // Several sectors: read them whole, then gather their payloads.
        const std::uint64_t sectors =
            std::min(kSectorsPerRead, (within + (n - done) + payload - 1) / payload);
        const std::size_t raw = static_cast<std::size_t>(sectors * region_.sectorBytes);
        if (sectors_.size() < raw)
            sectors_.resize(raw);
        const std::size_t got = ReadAt(region_.fd, sectors_.data(), raw, sectorAt);
        std::uint64_t at = within;
        bool ended = false;
        for (std::uint64_t s = 0; s < sectors && done < n; ++s, at = 0) {
            const std::uint64_t from = s * region_.sectorBytes + region_.payloadOffset + at;
            const std::uint64_t take = std::min<std::uint64_t>(payload - at, n - done);
            // A short pread means the file ended inside these sectors; only bytes actually read
            // are copied, and the read stops there.
            const std::uint64_t have = got > from ? std::min<std::uint64_t>(take, got - from) : 0;
            std::memcpy(out + done, sectors_.data() + from, static_cast<std::size_t>(have));
            done += static_cast<std::size_t>(have);
            position_ += have;
            if (have < take) {
                ended = true;
                break;
            }
        }
        if (ended)
            break;
    }
    return done;
}

std::size_t MovieFile::ReadSome(void* dst, std::size_t n) {
    if (n == 0)
        return 0;
    if (file_ == nullptr)
        return ReadRegion(dst, n);
    // errno is cleared so RaiseFromErrno reports this call's error; a short count without ferror
    // is end of file and is returned as is.
    errno = 0;
    std::size_t got = std::fread(dst, 1, n, file_);
    if (got < n && std::ferror(file_)) {
        std::clearerr(file_);
        RaiseFromErrno();
    }
    return got;
}

void MovieFile::ReadAll(void* dst, std::size_t n) {
    // Any short read becomes kReadEndedEarly; DecodeFrame later adds which frame it was for.
    if (ReadSome(dst, n) != n)
        throw MovieIOError(kReadEndedEarly);
}

void MovieFile::Seek(std::uint64_t position) {
    if (file_ == nullptr) {
        position_ = position;
        return;
    }
    // fseek takes a long, so a larger position is refused with EINVAL instead of wrapping.
    if (position > static_cast<std::uint64_t>(std::numeric_limits<long>::max())) {
        throw MovieIOError(EINVAL);
    }
    errno = 0;
    if (std::fseek(file_, static_cast<long>(position), SEEK_SET) != 0)
        RaiseFromErrno();
}

std::uint64_t MovieFile::Position() const {
    if (file_ == nullptr)
        return position_;
    errno = 0;
    long p = std::ftell(file_);
    if (p < 0)
        RaiseFromErrno();
    return static_cast<std::uint64_t>(p);
}

} // namespace orvane
