/*
 * Reads a byte range from a file descriptor with pread, looping over short reads until all n bytes
 * arrive.
 */
#include "ReadAt.h"

#include <cerrno>

#include <unistd.h>

namespace orvane::images {

bool ReadAt(int fd, unsigned char* out, std::size_t n, std::uint64_t at) {
    std::size_t done = 0;
    while (done < n) {
        const ssize_t got = ::pread(fd, out + done, n - done, static_cast<off_t>(at + done));
        if (got < 0 && errno == EINTR)
            continue;
        // A return of 0 means the file ended first.
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace orvane::images
