// One video part decoded into a small frame image. The first 12 bytes set the
// scene, the rest is the video data (method byte first):
//   0 frame width - 1     1 frame height - 1
//   2 part left (u16)     4 part top (u16)
//   6 part width (i16)    8 part height (i16)  (any value the part table can give)
//  10 unpack buffer size (u16)
// Every buffer has exactly its size, so the address sanitizer sees any access
// outside it.
#include "container/TVMD.h"

#include <cstdint>
#include <vector>

namespace {
std::uint16_t U16(const std::uint8_t* p) {
    return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t kSceneBytes = 12;
    if (size < kSceneBytes)
        return 0;

    // Not a file: the movie object is only the decoder's state here.
    orvane::MovieFacts facts;
    facts.MovieWidth = data[0] + 1;
    facts.MovieHeight = data[1] + 1;
    orvane::TVMD movie("", facts);
    const orvane::PartRect rect{U16(data + 2), U16(data + 4),
                                static_cast<std::int16_t>(U16(data + 6)),
                                static_cast<std::int16_t>(U16(data + 8))};

    // A copy of exactly the part's bytes, as FrameData would hold them.
    const std::vector<std::uint8_t> part(data + kSceneBytes, data + size);
    movie.DecodeSinglePart(rect, U16(data + 10), part.data(), part.data() + part.size());
    return 0;
}
