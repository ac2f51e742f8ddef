// An owned, zero-filled byte buffer of a fixed size. Large buffers come from
// calloc, so untouched pages cost no memory; an allocation of 0 bytes gives an
// empty buffer with a null data pointer. Copies copy the bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvane {

class Buffer {
  public:
    Buffer() = default;
    explicit Buffer(std::size_t size); // raises MovieOutOfMemory
    ~Buffer();
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    // A copy has its own bytes (raises MovieOutOfMemory); copying into a
    // buffer of the same size reuses its memory.
    Buffer(const Buffer& other);
    Buffer& operator=(const Buffer& other);

    std::uint8_t* data() { return data_; }
    const std::uint8_t* data() const { return data_; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    explicit operator bool() const { return data_ != nullptr; }
    std::span<std::uint8_t> span() { return {data_, size_}; }
    std::span<const std::uint8_t> span() const { return {data_, size_}; }

  private:
    std::uint8_t* data_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace orvane
