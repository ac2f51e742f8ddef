#include "OutputFile.h"

#include "ExitCleanly.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

namespace fs = std::filesystem;

namespace {

std::string FolderOf(const fs::path& p) {
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// The file a name stands for: a link's file (followed to its end), so that
// replacing it leaves the link in place.
std::string TargetOf(const std::string& path) {
    std::error_code ec;
    if (!fs::is_symlink(fs::symlink_status(path, ec)))
        return path;
    const fs::path target = fs::weakly_canonical(path, ec);
    return ec ? path : target.string();
}

// Empties a file written in place, as far as that can be done: when even
// that fails, nothing more can be.
void EmptyFile(int fd) {
    if (::ftruncate(fd, 0) != 0)
        return;
}
void EmptyFile(const std::string& path) {
    if (::truncate(path.c_str(), 0) != 0)
        return;
}

mode_t NewFileMode() {
    // Reading the mask means setting it, which threads writing outputs at the
    // same time must not do: it is read once.
    static const mode_t mask = [] {
        const mode_t m = ::umask(0);
        ::umask(m);
        return m;
    }();
    return 0666 & ~mask;
}

} // namespace

std::string TemporaryName(const std::string& folder, const std::string& name,
                          const std::string& suffix) {
    long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    if (limit <= 0)
        limit = NAME_MAX;
    const std::size_t room = static_cast<std::size_t>(limit) - 1 - suffix.size(); // the dot
    std::string hidden = "." + name.substr(0, std::min(name.size(), room)) + suffix;
    return (fs::path(folder) / hidden).string();
}

OutputFile::~OutputFile() {
    Discard();
}

Failure OutputFile::Fail(int code) const {
    return SystemFailure(path_ == "-" ? kStandardOutputName : path_, "cannot be written", code);
}

Result<> OutputFile::Open(const std::string& path, Kind kind) {
    Discard();
    path_ = path;
    inPlace_ = false;
    emptyOnFailure_ = false;
    if (kind == Kind::RegularInPlace)
        return OpenRegularInPlace();
    if (path == "-") {
        const int fd = ::dup(STDOUT_FILENO);
        if (fd < 0 || (file_ = ::fdopen(fd, "wb")) == nullptr) {
            const int e = errno;
            if (fd >= 0)
                ::close(fd);
            return Fail(e);
        }
        inPlace_ = true;
        return {};
    }
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return Fail(EISDIR);
        if (!S_ISREG(st.st_mode)) {
            // Renaming over it would replace the device or the pipe with a file.
            file_ = std::fopen(path.c_str(), "wb");
            if (file_ == nullptr)
                return Fail(errno);
            inPlace_ = true;
            return {};
        }
        if (::access(path.c_str(), W_OK) != 0)
            return Fail(errno);
    }
    return OpenTemporary();
}

Result<> OutputFile::OpenTemporary() {
    target_ = TargetOf(path_);
    const fs::path target(target_);
    std::string pattern = TemporaryName(FolderOf(target), target.filename().string(), ".XXXXXX");
    const int fd = MakeListedTemporaryFile(pattern);
    if (fd < 0)
        return Fail(errno);
    tempPath_ = pattern;
    // mkstemp makes the file private; an output gets the usual permissions.
    ::fchmod(fd, NewFileMode());
    file_ = ::fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int e = errno;
        ::close(fd);
        Discard();
        return Fail(e);
    }
    return {};
}

Result<> OutputFile::OpenRegularInPlace() {
    const auto notRegular = [this] {
        return Failure(path_ + ": cannot be written: not a regular file");
    };
    if (path_ == "-")
        return notRegular();
    struct stat st {};
    if (::stat(path_.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return Fail(errno);
        return OpenTemporary();
    }
    if (!S_ISREG(st.st_mode))
        return notRegular();
    // Non-blocking, so that a FIFO put in its place since cannot hold the
    // open; checked again on what was opened.
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return notRegular();
    }
    if (::ftruncate(fd, 0) != 0 || (file_ = ::fdopen(fd, "wb")) == nullptr) {
        const int e = errno;
        ::close(fd);
        return Fail(e);
    }
    inPlace_ = true;
    emptyOnFailure_ = true;
    return {};
}

Result<> OutputFile::Write(const void* data, std::size_t n) {
    if (file_ == nullptr)
        return Fail(EBADF);
    errno = 0;
    if (n != 0 && std::fwrite(data, 1, n, file_) != n)
        return Fail(errno);
    return {};
}

Result<> OutputFile::Commit() {
    if (file_ == nullptr)
        return Fail(EBADF);
    errno = 0;
    const bool writeFailed = std::fflush(file_) != 0 || std::ferror(file_) != 0;
    int e = errno;
    if (writeFailed && emptyOnFailure_)
        EmptyFile(::fileno(file_));
    const int closed = std::fclose(file_);
    if (e == 0)
        e = errno;
    file_ = nullptr;
    if (writeFailed || closed != 0) {
        if (emptyOnFailure_)
            EmptyFile(path_);
        Discard();
        return Fail(e);
    }
    emptyOnFailure_ = false;
    if (tempPath_.empty())
        return {}; // written in place
    if (RenameListed(tempPath_, target_) != 0) {
        const int re = errno;
        Discard();
        return Fail(re);
    }
    tempPath_.clear();
    return {};
}

void OutputFile::Discard() {
    if (file_ != nullptr) {
        // What was written in place goes as a temporary file would: what is
        // still buffered first, so that closing writes nothing after it.
        if (emptyOnFailure_) {
            std::fflush(file_);
            EmptyFile(::fileno(file_));
        }
        std::fclose(file_);
        file_ = nullptr;
        if (emptyOnFailure_)
            EmptyFile(path_);
    }
    if (!tempPath_.empty()) {
        ::unlink(tempPath_.c_str());
        KeepOnSignal(tempPath_);
        tempPath_.clear();
    }
}

Result<> WriteWholeFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                        OutputFile::Kind kind) {
    OutputFile out;
    if (auto opened = out.Open(path, kind); !opened)
        return opened;
    if (auto written = out.Write(bytes.data(), bytes.size()); !written)
        return written;
    return out.Commit();
}

Result<> CheckWritable(const std::string& path) {
    if (path == "-")
        return {};
    auto fail = [&](int code) { return SystemFailure(path, "cannot be written", code); };
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return fail(EISDIR);
        if (!S_ISREG(st.st_mode))
            return ::access(path.c_str(), W_OK) == 0 ? Result<>() : fail(errno);
        if (::access(path.c_str(), W_OK) != 0)
            return fail(errno);
    }
    // A new file, or one replaced under a temporary name: its folder must take it.
    const std::string folder = FolderOf(fs::path(TargetOf(path)));
    struct stat dir {};
    if (::stat(folder.c_str(), &dir) != 0)
        return fail(errno);
    if (!S_ISDIR(dir.st_mode))
        return fail(ENOTDIR);
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return fail(errno);
    return {};
}

} // namespace orvane
