// Reading an image's bytes at a place: what the disc and archive readers share.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::images {

// Reads exactly `n` bytes at byte `at` of `fd` (pread, retried when
// interrupted); false on an error or when the file ends first.
bool ReadAt(int fd, unsigned char* out, std::size_t n, std::uint64_t at);

} // namespace orvane::images
