// Little-endian reads from untrusted bytes. Every read is checked against the
// end of the span; a failed read returns false (or nullopt) and never touches
// memory outside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

namespace orvane {

inline std::uint16_t LoadU16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::int16_t LoadI16(const std::uint8_t* p) {
    return static_cast<std::int16_t>(LoadU16(p));
}
inline std::uint32_t LoadU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
inline void StoreU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void StoreI16(std::uint8_t* p, std::int16_t v) {
    StoreU16(p, static_cast<std::uint16_t>(v));
}

class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t position() const { return pos_; }
    std::size_t remaining() const { return bytes_.size() - pos_; }
    const std::uint8_t* current() const { return bytes_.data() + pos_; }

    bool skip(std::size_t n) {
        if (n > remaining())
            return false;
        pos_ += n;
        return true;
    }
    std::optional<std::uint8_t> u8() {
        if (remaining() < 1)
            return std::nullopt;
        return bytes_[pos_++];
    }
    std::optional<std::uint16_t> u16() {
        if (remaining() < 2)
            return std::nullopt;
        std::uint16_t v = LoadU16(current());
        pos_ += 2;
        return v;
    }
    std::optional<std::uint32_t> u32() {
        if (remaining() < 4)
            return std::nullopt;
        std::uint32_t v = LoadU32(current());
        pos_ += 4;
        return v;
    }
    // A view of the next n bytes, consumed; empty optional when fewer remain.
    std::optional<std::span<const std::uint8_t>> bytes(std::size_t n) {
        if (n > remaining())
            return std::nullopt;
        auto s = bytes_.subspan(pos_, n);
        pos_ += n;
        return s;
    }

  private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

} // namespace orvane
