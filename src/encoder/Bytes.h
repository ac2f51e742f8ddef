// Byte strings as the movie writer builds them, and little-endian stores into
// them. The writer makes fixtures, so it trusts its caller: offsets past the
// end of a buffer are a bug in the test, not in a movie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvane::encoder {

using Bytes = std::vector<std::uint8_t>;

inline void PutU16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void PutU32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
}
inline void AppendU16(Bytes& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
inline void AppendI16(Bytes& out, std::int16_t v) {
    AppendU16(out, static_cast<std::uint16_t>(v));
}
inline void AppendU32(Bytes& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
inline void Append(Bytes& out, const Bytes& more) {
    out.insert(out.end(), more.begin(), more.end());
}

} // namespace orvane::encoder
