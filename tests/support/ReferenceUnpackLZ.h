// A second LZ unpacker, written the slow and obvious way: every byte goes
// through a real 4096-byte window, matches are copied one byte at a time from
// their absolute window position. The fast unpacker works from distances into
// its own output instead; its unit tests and fuzz_unpack_lz check that the two
// always agree.
#pragma once

#include "EncoderNames.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

namespace orvane::testing {

// The whole output of the stream, not cut to any destination: every item the
// source holds completely, until the unpacked length is reached. An item cut
// off by the end of the source ends the stream before it. With a capacity, the
// output is cut to its first `capacity` bytes, as a destination of that size cuts it.
std::vector<std::uint8_t>
ReferenceUnpackLZ(std::span<const std::uint8_t> source,
                  std::size_t capacity = std::numeric_limits<std::size_t>::max());

} // namespace orvane::testing
