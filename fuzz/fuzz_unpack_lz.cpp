// The LZ unpacker on any stream, into a destination of a size taken from the
// first two bytes. Its output must be the first bytes of what the window
// unpacker makes of the same stream, cut at the destination's end.
#include "ReferenceUnpackLZ.h"
#include "video/UnpackLZ.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    const std::size_t destSize = static_cast<std::size_t>(data[0] | data[1] << 8);
    const std::span<const std::uint8_t> stream(data + 2, size - 2);

    // Exactly destSize bytes, so that the address sanitizer sees any write past it.
    std::vector<std::uint8_t> dest(destSize, 0xA5);
    const std::size_t n = orvane::UnpackLZ(stream, dest);

    const std::vector<std::uint8_t> expected = orvane::testing::ReferenceUnpackLZ(stream);
    const std::size_t want = std::min(expected.size(), destSize);
    if (n != want || (n > 0 && std::memcmp(dest.data(), expected.data(), n) != 0))
        std::abort();
    return 0;
}
