// The LZ unpacker for packed video data: an LZSS scheme with a 4096-byte
// window that starts filled with 0x20, one flag byte per group of up to eight
// items (bit set: literal byte; bit clear: a reference to an absolute window
// position). Plain streams start writing the window at 4078 and have 3..18
// byte matches; extended streams (marker 0x56781234 after the length) start at
// 273 and have matches of up to 273 bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace orvane {

constexpr std::uint32_t kLZExtendedMarker = 0x56781234;

// Unpacks the stream in `source` (its unpacked-length field first) into
// `dest`. Reads never leave `source` and writes never leave `dest`: a stream
// that runs out of bytes ends there, and output beyond dest's size is cut.
// Returns the number of bytes written, which for a well-formed stream is the
// unpacked length (a last match may carry it up to 272 bytes further).
std::size_t UnpackLZ(std::span<const std::uint8_t> source, std::span<std::uint8_t> dest);

} // namespace orvane
