#include "OutputFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane {

OutputFile::~OutputFile() {
    Discard();
}

std::string OutputFile::Open(const std::string& path) {
    Discard();
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (fs::is_directory(status))
        return std::strerror(EISDIR);
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        // Renaming over it would replace the device or the pipe with a file.
        file_ = std::fopen(path.c_str(), "wb");
        if (file_ == nullptr)
            return std::strerror(errno);
        path_ = path;
        return {};
    }
    const std::filesystem::path p(path);
    const std::filesystem::path dir = p.has_parent_path() ? p.parent_path() : ".";
    std::string pattern = (dir / ("." + p.filename().string() + ".XXXXXX")).string();
    const int fd = mkstemp(pattern.data());
    if (fd < 0)
        return std::strerror(errno);
    // mkstemp makes the file private; an output gets the usual permissions.
    // The mask is read once: reading it means setting it, which threads
    // writing outputs at the same time must not do.
    static const mode_t mask = [] {
        const mode_t m = umask(0);
        umask(m);
        return m;
    }();
    fchmod(fd, 0666 & ~mask);
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) {
        const int e = errno;
        close(fd);
        std::remove(pattern.c_str());
        return std::strerror(e);
    }
    path_ = path;
    tempPath_ = pattern;
    return {};
}

int OutputFile::Descriptor() const {
    return file_ != nullptr ? fileno(file_) : -1;
}

std::string OutputFile::Commit() {
    if (file_ == nullptr)
        return "the file was not opened";
    const bool writeFailed = std::ferror(file_) != 0;
    const int closed = std::fclose(file_);
    const int e = errno;
    file_ = nullptr;
    if (writeFailed || closed != 0) {
        if (!tempPath_.empty())
            std::remove(tempPath_.c_str());
        tempPath_.clear();
        return writeFailed ? "the file could not be written" : std::strerror(e);
    }
    if (tempPath_.empty())
        return {}; // written in place
    if (std::rename(tempPath_.c_str(), path_.c_str()) != 0) {
        const int re = errno;
        std::remove(tempPath_.c_str());
        tempPath_.clear();
        return std::strerror(re);
    }
    tempPath_.clear();
    return {};
}

void OutputFile::Discard() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!tempPath_.empty()) {
        std::remove(tempPath_.c_str());
        tempPath_.clear();
    }
}

} // namespace orvane
