/*
 * Writes bytes to a file, turning any open, write or close failure into strerror text.
 */
#include "WriteFile.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace orvane::testing {

std::string WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr)
        return std::strerror(errno);
    errno = 0;
    const std::size_t written = bytes.empty() ? 0 : std::fwrite(bytes.data(), 1, bytes.size(), f);
    // Saved before fclose can change errno; a short write with errno unset reports EIO.
    const int writeErrno = errno;
    const bool closed = std::fclose(f) == 0;
    if (written != bytes.size())
        return std::strerror(writeErrno != 0 ? writeErrno : EIO);
    if (!closed)
        return std::strerror(errno);
    return {};
}

} // namespace orvane::testing
