// A second LZ unpacker, written the slow and obvious way: every byte goes
// through a real 4096-byte window, matches are copied one byte at a time from
// their absolute window position. The fast unpacker works from distances into
// its own output instead; fuzz_unpack_lz checks that the two always agree.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace orvane::fuzzing {

// The whole output of the stream, not cut to any destination: every item the
// source holds completely, until the unpacked length is reached. An item cut
// off by the end of the source ends the stream before it.
std::vector<std::uint8_t> WindowUnpack(std::span<const std::uint8_t> source);

} // namespace orvane::fuzzing
