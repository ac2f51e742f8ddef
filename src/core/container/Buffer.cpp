/*
 * Buffer's ownership of a calloc block: memory goes back only through free, a copy gets a block of
 * its own, and a move hands the pointer over, leaving the source null with size 0.
 */
#include "Buffer.h"

#include "MovieErrors.h"

#include <cstdlib>
#include <cstring>
#include <utility>

namespace orvane {

Buffer::Buffer(std::size_t size) {
    if (size == 0)
        return;
    data_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
    if (data_ == nullptr)
        throw MovieOutOfMemory();
    size_ = size;
}

Buffer::~Buffer() {
    std::free(data_);
}

Buffer::Buffer(const Buffer& other) : Buffer(other.size_) {
    if (size_ != 0)
        std::memcpy(data_, other.data_, size_);
}

Buffer& Buffer::operator=(const Buffer& other) {
    if (this == &other)
        return *this;
    // A size change builds a fresh buffer and move-assigns it; if calloc fails, the throw comes
    // before the move, so this buffer keeps its old bytes.
    if (size_ != other.size_)
        *this = Buffer(other.size_);
    if (size_ != 0)
        std::memcpy(data_, other.data_, size_);
    return *this;
}

Buffer::Buffer(Buffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

Buffer& Buffer::operator=(Buffer&& other) noexcept {
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
    }
    return *this;
}

} // namespace orvane
