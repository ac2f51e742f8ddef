// The packer's streams, unpacked by the player's own unpacker, give back the data.
#include "PackLZ.h"
#include "DemoScene.h"
#include "MovieBuilder.h"
#include "video/UnpackLZ.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

namespace orvane::testing {
namespace {

// Extended streams carry these four bytes right after the 4-byte length field; plain streams do
// not.
constexpr std::uint8_t kMarkerBytes[4] = {0x34, 0x12, 0x78, 0x56};

// The same seed always gives the same bytes, since each byte is the low 8 bits of an mt19937 draw.
Bytes Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    Bytes b(n);
    for (auto& v : b)
        v = static_cast<std::uint8_t>(rng());
    return b;
}

// Repeats one random pattern of `period` bytes, made with seed 7, to give matches at that
// distance.
Bytes Periodic(std::size_t n, std::size_t period) {
    Bytes pattern = Random(period, 7);
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = pattern[i % period];
    return b;
}

Bytes Unpack(const Bytes& stream, std::size_t length) {
    Bytes out(length + 272 + 16, 0xEE); // the unpacker may run up to 272 bytes past a bad stream
    // Cutting to the count UnpackLZ returns lets the comparison catch a wrong length as well as
    // wrong bytes. The 0xEE fill shows up where nothing was written.
    out.resize(UnpackLZ(stream, out));
    return out;
}

struct DataCase {
    std::string name;
    Bytes data;
};

// Eight and nine bytes lie on either side of one flag byte's group of eight items. The others
// cover empty input, long runs, short and long periods, the initial window and a real picture.
std::vector<DataCase> DataCases() {
    Bytes twiceWindow = Random(4096, 3);
    Bytes copy = twiceWindow; // a repeat exactly one window back: the match reads where it writes
    twiceWindow.insert(twiceWindow.end(), copy.begin(), copy.end());
    Bytes tail = Random(100, 4);
    twiceWindow.insert(twiceWindow.end(), tail.begin(), tail.end());

    Bytes spacesThenRandom(3, 0x20); // only an extended stream may open with a match
    const Bytes random = Random(200, 6);
    spacesThenRandom.insert(spacesThenRandom.end(), random.begin(), random.end());

    Bytes spacesThenText(600, 0x20); // matches against the window's initial 0x20 bytes
    for (char c : std::string("ORVANE  orvane  ORVANE"))
        spacesThenText.push_back(static_cast<std::uint8_t>(c));

    return {
        {"empty", {}},
        {"one byte", {0x41}},
        {"three bytes", {1, 2, 3}},
        {"eight bytes", Random(8, 1)},
        {"nine bytes", Random(9, 2)},
        {"random", Random(20000, 5)},
        {"run of one byte", Bytes(10000, 0x41)},
        {"spaces then text", spacesThenText},
        {"three spaces then random", spacesThenRandom},
        {"period 7", Periodic(3000, 7)},
        {"period 300", Periodic(9000, 300)},
        {"window repeat", twiceWindow},
        {"picture", mkdemo::RenderFrame(40).pixels},
    };
}

// Every data case is packed in both modes, with matching allowed and with literals only.
TEST(PackLZ, RoundTripsThroughTheUnpackerInEveryMode) {
    const struct {
        LZMode mode;
        bool literalsOnly;
    } modes[] = {{LZMode::Plain, false},
                 {LZMode::Extended, false},
                 {LZMode::Plain, true},
                 {LZMode::Extended, true}};
    for (const auto& d : DataCases()) {
        for (const auto& m : modes) {
            SCOPED_TRACE(d.name + (m.mode == LZMode::Plain ? ", plain" : ", extended") +
                         (m.literalsOnly ? ", literals only" : ""));
            LZOptions options;
            options.literalsOnly = m.literalsOnly;
            const Bytes stream = PackLZ(d.data, m.mode, options);
            // Even empty data gives the 4-byte length field.
            ASSERT_GE(stream.size(), 4u);
            const bool marked =
                stream.size() >= 8 && std::equal(kMarkerBytes, kMarkerBytes + 4, &stream[4]);
            EXPECT_EQ(marked, m.mode == LZMode::Extended);
            EXPECT_EQ(Unpack(stream, d.data.size()), d.data);
        }
    }
}

// PackLZBelow gives a stream only when its size is strictly below the bound. The plain packing's
// size plus one admits it unchanged, while its size itself admits nothing, so no shorter stream is
// found.
TEST(PackLZ, ABoundedPackingGivesUpOnlyWhenItCannotBeShorter) {
    for (const auto& d : DataCases()) {
        for (LZMode mode : {LZMode::Plain, LZMode::Extended}) {
            SCOPED_TRACE(d.name + (mode == LZMode::Plain ? ", plain" : ", extended"));
            const Bytes stream = PackLZ(d.data, mode);
            const auto within = PackLZBelow(d.data, mode, {}, stream.size() + 1);
            ASSERT_TRUE(within.has_value());
            EXPECT_EQ(*within, stream);
            EXPECT_FALSE(PackLZBelow(d.data, mode, {}, stream.size()).has_value());
            EXPECT_FALSE(PackLZBelow(d.data, mode, {}, 4).has_value()); // the length field alone
        }
    }
}

// Where ExtendedIsPlainAndMarker holds for the data and the plain packing's longest match, the
// extended stream is exactly the plain one plus the 4 marker bytes. The quick options, chain limit
// 4 without lazy matching, check this under a second search.
TEST(PackLZ, ExtendedIsPlainAndMarkerOnlyWhereTheirItemsAgree) {
    LZOptions quick;
    quick.chainLimit = 4;
    quick.lazy = false;
    std::size_t agreeing = 0;
    for (const LZOptions& options : {LZOptions{}, quick}) {
        for (const auto& d : DataCases()) {
            SCOPED_TRACE(d.name + (options.lazy ? ", full search" : ", quick search"));
            std::size_t longest = 0;
            const auto plain = PackLZBelow(d.data, LZMode::Plain, options, SIZE_MAX, &longest);
            ASSERT_TRUE(plain.has_value());
            const Bytes extended = PackLZ(d.data, LZMode::Extended, options);
            if (ExtendedIsPlainAndMarker(d.data, longest)) {
                EXPECT_EQ(extended.size(), plain->size() + 4);
                ++agreeing;
            }
        }
    }
    // The cases include data of both kinds.
    EXPECT_GT(agreeing, 0u);
    // A run needs matches longer than plain allows, and leading spaces can open with a match only
    // in extended mode, so both cases must fail the predicate.
    std::size_t longest = 0;
    for (const char* name : {"run of one byte", "three spaces then random"})
        for (const auto& d : DataCases())
            if (d.name == name) {
                SCOPED_TRACE(name);
                PackLZBelow(d.data, LZMode::Plain, {}, SIZE_MAX, &longest);
                EXPECT_FALSE(ExtendedIsPlainAndMarker(d.data, longest));
            }
}

// With integer division, plain must stay under 555 × 2 + 69 + 32 = 1211 bytes and extended under
// 36 × 3 + 32 = 140 bytes.
TEST(PackLZ, UsesLongMatchesWhereTheModeAllowsThem) {
    const Bytes run(10000, 0x41);
    const Bytes picture = mkdemo::RenderFrame(40).pixels;
    const std::size_t plain = PackLZ(run, LZMode::Plain).size();
    const std::size_t extended = PackLZ(run, LZMode::Extended).size();
    // 18-byte matches cost 2 bytes and a flag bit; 273-byte ones 3 bytes and a bit.
    EXPECT_LT(plain, 10000 / 18 * 2 + 10000 / 18 / 8 + 32);
    EXPECT_LT(extended, 10000 / 273 * 3 + 32);
    // A picture of smooth areas packs well in both modes.
    EXPECT_LT(PackLZ(picture, LZMode::Plain).size(), picture.size() / 4);
    EXPECT_LT(PackLZ(picture, LZMode::Extended).size(), picture.size() / 6);
}

// Twenty-one literals make two full groups of a 0xFF flag byte plus 8 literals (9 bytes each) and
// a last group of 5. After the 4-byte header, or 8 bytes with the marker, this gives 21 + 3 bytes.
TEST(PackLZ, LiteralOnlyStreamsAreWholeGroupsOfFlagByteFF) {
    const Bytes data = Random(21, 9);
    for (LZMode mode : {LZMode::Plain, LZMode::Extended}) {
        LZOptions options;
        options.literalsOnly = true;
        const Bytes stream = PackLZ(data, mode, options);
        const std::size_t groupsAt = mode == LZMode::Plain ? 4 : 8;
        ASSERT_EQ(stream.size(), groupsAt + data.size() + 3); // 21 literals in three groups
        for (std::size_t g = 0; g < 3; ++g) {
            const std::size_t flagAt = groupsAt + g * 9;
            EXPECT_EQ(stream[flagAt], 0xFF) << "group " << g;
            const std::size_t count = std::min<std::size_t>(8, data.size() - g * 8);
            EXPECT_TRUE(std::equal(data.begin() + static_cast<std::ptrdiff_t>(g * 8),
                                   data.begin() + static_cast<std::ptrdiff_t>(g * 8 + count),
                                   stream.begin() + static_cast<std::ptrdiff_t>(flagAt + 1)));
        }
    }
}

// A plain stream may not open with a match, as an extended one may, so even data of only spaces
// starts with a literal.
TEST(PackLZ, PlainStreamsNeverStartWithTheMarker) {
    // Data whose best first item would be a match into the initial 0x20 window.
    const Bytes spaces(64, 0x20);
    const Bytes stream = PackLZ(spaces, LZMode::Plain);
    ASSERT_GE(stream.size(), 8u);
    // The low bit of the first flag byte belongs to the first item, and 1 marks it as a literal.
    EXPECT_EQ(stream[4] & 1, 1) << "first item is a literal";
    EXPECT_EQ(Unpack(stream, spaces.size()), spaces);
}

} // namespace
} // namespace orvane::testing
