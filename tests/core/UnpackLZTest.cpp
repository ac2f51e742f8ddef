/*
 * Tests UnpackLZ on streams made of a four-byte little-endian output length, an optional four-byte
 * marker that selects the extended form, and then groups. Each group is a flag byte followed by
 * eight items: a set bit means a literal byte, a clear bit a back-reference into a window. Every
 * result is compared with ReferenceUnpackLZ, a separate window model, on hand-made, cut and random
 * streams.
 */
#include "video/UnpackLZ.h"
#include "ReferenceUnpackLZ.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

using testing::ReferenceUnpackLZ;

// The destination is prefilled with 0xEE and cut to the count UnpackLZ returns, so only written
// bytes are compared.
Bytes Unpack(const Bytes& stream, std::size_t capacity = 1024) {
    Bytes dest(capacity, 0xEE);
    dest.resize(UnpackLZ(stream, dest));
    return dest;
}

struct LZCase {
    const char* name;
    Bytes stream;
    Bytes expected;
};

TEST(UnpackLZ, DecodesTheFormatsTellingStreams) {
    const Bytes a6(6, 0x41);
    // Plain match bytes EE F2 name window position 4078 with length 5 (nibble 2 plus 3). The write
    // position also starts there, so the match rereads the 0x41 just written. Unwritten window
    // bytes read as 0x20. Extended streams start writing at 273, and a length nibble of 15 takes a
    // third byte: 18 plus 2 is 20. A 0xFF flag with fewer than eight bytes owed stops after those,
    // and a last match is finished even past the stated length.
    const std::vector<LZCase> cases = {
        {"plain literal then overlapping match at 4078", {6, 0, 0, 0, 0x01, 0x41, 0xEE, 0xF2}, a6},
        {"plain match of unwritten window reads blanks",
         {4, 0, 0, 0, 0x02, 0x00, 0x00, 0x41},
         {0x20, 0x20, 0x20, 0x41}},
        {"extended write position starts at 273",
         {5, 0, 0, 0, 0x34, 0x12, 0x78, 0x56, 0x01, 0x41, 0x11, 0x11},
         Bytes(5, 0x41)},
        {"extended three-byte match of length 20",
         {21, 0, 0, 0, 0x34, 0x12, 0x78, 0x56, 0x01, 0x41, 0x11, 0x1F, 0x02},
         Bytes(21, 0x41)},
        {"plain nibble 15 is length 18 without a third byte",
         {19, 0, 0, 0, 0x01, 0x41, 0xEE, 0xFF},
         Bytes(19, 0x41)},
        {"0xFF flag with exactly eight owed takes the bit path",
         {8, 0, 0, 0, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8},
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"0xFF flag with three owed reads three literals",
         {3, 0, 0, 0, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8},
         {1, 2, 3}},
        {"0xFF block of eight then a ninth literal",
         {9, 0, 0, 0, 0xFF, 1, 2, 3, 4, 5, 6, 7, 8, 0x01, 9},
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        {"length 0 writes nothing", {0, 0, 0, 0, 0xFF, 1, 2, 3}, {}},
        {"negative length writes nothing", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2}, {}},
        {"a last match runs past the length and is copied whole",
         {2, 0, 0, 0, 0x01, 0x41, 0xEE, 0xF2},
         a6},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Unpack(c.stream), c.expected) << c.name;
        EXPECT_EQ(ReferenceUnpackLZ(c.stream, 1024), c.expected) << c.name << " (reference)";
    }
}

TEST(UnpackLZ, MarkerIsTestedWhateverTheBytesMeant) {
    // A plain stream whose first group happens to begin 34 12 78 56 is read as
    // extended: the group starts after those four bytes.
    const Bytes stream = {2, 0, 0, 0, 0x34, 0x12, 0x78, 0x56, 0x03, 0x61, 0x62};
    EXPECT_EQ(Unpack(stream), (Bytes{0x61, 0x62}));
}

TEST(UnpackLZ, StreamsShareNoWindow) {
    const Bytes first = {3, 0, 0, 0, 0x07, 'x', 'y', 'z'};
    const Bytes second = {3, 0, 0, 0, 0x00, 0xEE, 0xF0}; // match at 4078: unwritten here
    // The first stream's output is thrown away; it only has to run before the second.
    Unpack(first);
    EXPECT_EQ(Unpack(second), Bytes(3, 0x20));
}

TEST(UnpackLZ, NeverReadsOrWritesOutsideItsSpans) {
    // Cut sources end the stream; a small destination cuts the output.
    const Bytes stream = {40, 0, 0, 0, 0x34, 0x12, 0x78, 0x56, 0x01, 0x41, 0x11, 0x1F, 0x10};
    // Every prefix of the stream, from empty to whole, must give what the reference gives.
    for (std::size_t cut = 0; cut <= stream.size(); ++cut) {
        const Bytes part(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_EQ(Unpack(part), ReferenceUnpackLZ(part, 1024)) << "source cut at " << cut;
    }
    // These capacities cut the 40-byte output at several points, including in the middle of a
    // match.
    for (std::size_t capacity : {0u, 1u, 5u, 33u}) {
        EXPECT_EQ(Unpack(stream, capacity), ReferenceUnpackLZ(stream, capacity)) << capacity;
    }
}

TEST(UnpackLZ, AgreesWithTheWindowModelOnRandomStreams) {
    // Random groups exercise every distance, overlap, wrap of the window and
    // blank region; long outputs make matches read far back.
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        // Odd rounds use the extended form.
        const bool extended = round % 2 == 1;
        Bytes s;
        const std::uint32_t length = 1 + rng() % 9000;
        for (int k = 0; k < 4; ++k)
            s.push_back(static_cast<std::uint8_t>(length >> (8 * k)));
        if (extended)
            s.insert(s.end(), {0x34, 0x12, 0x78, 0x56});
        // Each group yields at least eight output bytes, so length / 4 + 8 groups always carry
        // more than the stated length.
        const std::size_t groups = length / 4 + 8;
        for (std::size_t g = 0; g < groups; ++g) {
            // About a quarter of the flag bytes are 0xFF, to exercise the all-literal path.
            const auto flags = static_cast<std::uint8_t>(rng() % 4 == 0 ? 0xFF : rng());
            s.push_back(flags);
            for (int bit = 0; bit < 8; ++bit) {
                if (flags & (1 << bit)) {
                    s.push_back(static_cast<std::uint8_t>(rng() % 7));
                } else {
                    // Positions near the write position give overlaps and short distances.
                    s.push_back(static_cast<std::uint8_t>(rng()));
                    s.push_back(static_cast<std::uint8_t>(rng()));
                    // An extended match whose low nibble is 15 carries the third length byte.
                    if (extended && (s.back() & 0x0F) == 0x0F)
                        s.push_back(static_cast<std::uint8_t>(rng()));
                }
            }
        }
        // The 600 spare bytes leave room for a last match that runs past the stated length.
        const std::size_t capacity = length + 600;
        // ASSERT stops at the first round that disagrees.
        ASSERT_EQ(Unpack(s, capacity), ReferenceUnpackLZ(s, capacity)) << "round " << round;
    }
}

} // namespace
} // namespace orvane
