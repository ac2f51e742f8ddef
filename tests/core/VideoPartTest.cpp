/*
 * Tests TVMD::DecodeSinglePart, which draws one part of a frame into a rectangle of the frame
 * image. The first data byte picks the method: 1 gives per-line runs of skips and copies, 2 gives
 * raw lines, and 3 gives runs that may hold two-pixel sub-runs. With 0x82, the data goes through
 * the unpack buffer first. The fixture builds a movie with no file and patterns its frame image
 * through a copy of the decode state. Each test compares the image after decoding with that
 * pattern plus the runs it expects.
 */
#include "container/TVMD.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>
#include <vector>

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A movie object with a frame image of its own, filled with a pattern so that
// untouched pixels show.
class VideoPart : public ::testing::Test {
  protected:
    void Frame(int width, int height) {
        MovieFacts facts;
        facts.MovieWidth = width;
        facts.MovieHeight = height;
        // With an empty path, only the facts' width and height shape the frame image.
        movie.emplace("", facts);
        DecodeState state = movie->State();
        for (std::size_t i = 0; i < state.FrameBuffer.size(); ++i) {
            // The value changes with the offset mod 64, so a write that lands a few bytes off
            // still shows.
            state.FrameBuffer.data()[i] = static_cast<std::uint8_t>(0xC0 | (i & 0x3F));
        }
        movie->RestoreState(state);
        before = Pixels();
        // Reset for each frame: 4096 bytes of unpack buffer unless a test sets less.
        unpackBytes = 4096;
        rect = {};
    }
    void Rect(int left, int top, int width, int height) { rect = {left, top, width, height}; }
    void Decode(const Bytes& data) {
        // The part is given as begin and end pointers, so every read must stay between them.
        movie->DecodeSinglePart(rect, unpackBytes, data.data(), data.data() + data.size());
    }
    Bytes Pixels() const {
        const std::span<const std::uint8_t> pixels = movie->Picture().pixels;
        return Bytes(pixels.begin(), pixels.end());
    }
    using Writes = std::vector<std::pair<std::size_t, Bytes>>;
    // The frame as it was, with each run of bytes written at its offset.
    Bytes BeforeWith(const Writes& writes) const {
        Bytes b = before;
        for (const auto& [at, bytes] : writes) {
            std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return b;
    }
    Bytes BeforeWith(std::size_t at, const Bytes& bytes) const { return BeforeWith({{at, bytes}}); }

    std::optional<TVMD> movie;
    PartRect rect;
    std::size_t unpackBytes = 0;
    Bytes before;
};

TEST_F(VideoPart, RawLinesGoToTheRectangle) {
    Frame(64, 8);
    // Rows are 64 bytes, so (10, 5) is offset 5 × 64 + 10 = 330, and the second row starts at 394.
    Rect(10, 5, 4, 2);
    Decode({0x02, 1, 2, 3, 4, 5, 6, 7, 8});
    Bytes expected = BeforeWith(330, {1, 2, 3, 4});
    std::copy_n(Bytes{5, 6, 7, 8}.begin(), 4, expected.begin() + 394);
    EXPECT_EQ(Pixels(), expected);
}

TEST_F(VideoPart, LineRunsSkipAndCopy) {
    struct Case {
        const char* name;
        Bytes data;
        int width, height;
        std::vector<std::pair<std::size_t, Bytes>> writes; // offsets in a 16-wide frame
    };
    // A byte with 0x80 set copies its low bits plus 1 pixels; any other byte skips its value plus
    // 1. So copy 2 and skip 3 fill the 5-pixel line, then copy 1 and skip 4 fill the next. In
    // sub-runs, items count pixel pairs: 0x02 fills two pairs with AA BB, and 0x82 copies two
    // pairs after the odd lead pixel 0x11. In the packed case, the LZ flag 0x0F makes four
    // literals, 1 to 4, drawn as a 2 × 2 raw rectangle.
    const std::vector<Case> cases = {
        {"copy then skip, next line follows",
         {0x01, 0x81, 0xAA, 0xBB, 0x02, 0x80, 0x11, 0x03},
         5,
         2,
         {{0, {0xAA, 0xBB}}, {16, {0x11}}}},
        {"item crossing the right edge is stored whole and ends the part",
         {0x01, 0x84, 1, 2, 3, 4, 5, 0x83, 9, 9, 9, 9},
         4,
         2,
         {{0, {1, 2, 3, 4, 5}}}},
        {"method 1 copy may start with 255", {0x01, 0x81, 0xFF, 0x07}, 2, 1, {{0, {0xFF, 0x07}}}},
        {"sub-run of four pixels",
         {0x03, 0x83, 0xFF, 0x02, 0xAA, 0xBB},
         4,
         1,
         {{0, {0xAA, 0xBB, 0xAA, 0xBB}}}},
        {"odd sub-run with a lead pixel and a copy item",
         {0x03, 0x84, 0xFF, 0x11, 0x82, 0x22, 0x33, 0x44, 0x55},
         5,
         1,
         {{0, {0x11, 0x22, 0x33, 0x44, 0x55}}}},
        {"one-pixel sub-run writes 255",
         {0x03, 0x80, 0xFF, 0xFF, 0x80, 0x81, 0x09, 0x0A},
         3,
         1,
         {{0, {0xFF, 0x09, 0x0A}}}},
        {"packed raw lines come from the unpack buffer",
         {0x82, 4, 0, 0, 0, 0x0F, 1, 2, 3, 4},
         2,
         2,
         {{0, {1, 2}}, {16, {3, 4}}}},
    };
    for (const auto& c : cases) {
        Frame(16, 4);
        Rect(0, 0, c.width, c.height);
        Decode(c.data);
        EXPECT_EQ(Pixels(), BeforeWith(c.writes)) << c.name;
    }
}

// The method bytes 0, 4 and 0x85 draw nothing.
TEST_F(VideoPart, OtherMethodsDrawNothing) {
    for (const Bytes& data :
         {Bytes{0x00, 1, 2}, Bytes{0x04, 1, 2}, Bytes{0x85, 2, 0, 0, 0, 3, 7, 7}}) {
        Frame(8, 2);
        Rect(0, 0, 2, 1);
        Decode(data);
        EXPECT_EQ(Pixels(), before);
    }
}

// Malformed parts: writes are confined to the frame image as a whole and
// reads to the part's bytes. AddressSanitizer builds check the "never".
TEST_F(VideoPart, MalformedPartsStayInsideTheFrame) {
    struct Case {
        const char* name;
        int left, top, width, height;
        Bytes data;
        std::vector<std::pair<std::size_t, Bytes>> writes; // in a 8 x 4 frame
    };
    const Bytes row8 = {1, 2, 3, 4, 5, 6, 7, 8};
    // Rows are 8 bytes, so row 3 starts at offset 24 and the image ends at 32. With left 6 and
    // width 4, offsets 6 to 9 are written, the last two on row 1. A copy of 12 (0x8B) on the last
    // row keeps 8. Sub-run items that claim too many pairs are cut to the run: copy 0x84 to the
    // one pair of a two-pixel run, fill 0x7F to the two pairs of a four-pixel run, and fill 0x05
    // after lead pixel 7 to the one pair of a three-pixel run.
    const std::vector<Case> cases = {
        {"raw rectangle past the bottom keeps the rows that fit",
         0,
         3,
         8,
         2,
         {0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 9, 9, 9, 9},
         {{24, row8}}},
        {"raw rectangle past the right edge runs onto the next row",
         6,
         0,
         4,
         1,
         {0x02, 1, 2, 3, 4},
         {{6, {1, 2, 3, 4}}}},
        {"copy past the end of the last row is cut",
         0,
         3,
         8,
         1,
         {0x01, 0x8B, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {{24, row8}}},
        {"rectangle entirely below the frame draws nothing", 0, 9, 2, 1, {0x02, 1, 2}, {}},
        {"raw data shorter than the rectangle ends the part",
         0,
         0,
         4,
         2,
         {0x02, 1, 2, 3, 4, 5},
         {{0, {1, 2, 3, 4}}}},
        {"line-run data ending inside a copy item ends the part",
         0,
         0,
         4,
         1,
         {0x01, 0x83, 1, 2},
         {}},
        {"sub-run running out of bytes ends the part", 0, 0, 8, 1, {0x03, 0x87, 0xFF, 0x05, 1}, {}},
        {"a sub-run's copy item claiming more pairs than the run has is cut to the run",
         4,
         3,
         2,
         1,
         {0x03, 0x81, 0xFF, 0x84, 1, 2, 3, 4, 5, 6, 7, 8},
         {{28, {1, 2}}}},
        {"a sub-run's fill item claiming more pairs than the run has is cut to the run",
         0,
         0,
         4,
         1,
         {0x03, 0x83, 0xFF, 0x7F, 9, 8},
         {{0, {9, 8, 9, 8}}}},
        {"an odd sub-run's first item is cut after its odd pixel and its pairs",
         0,
         1,
         3,
         1,
         {0x03, 0x82, 0xFF, 7, 0x05, 9, 8},
         {{8, {7, 9, 8}}}},
        {"zero-width rectangle reads one item per line",
         0,
         0,
         0,
         3,
         {0x01, 0x80, 0x42, 0x80, 0x43},
         {{0, {0x42}}}},
    };
    for (const auto& c : cases) {
        // A new movie for each case, so earlier writes never carry over.
        Frame(8, 4);
        Rect(c.left, c.top, c.width, c.height);
        Decode(c.data);
        EXPECT_EQ(Pixels(), BeforeWith(c.writes)) << c.name;
    }
}

TEST_F(VideoPart, PackedDataLongerThanTheUnpackBufferIsCut) {
    Frame(64, 64);
    // The unpack buffer shrinks to 16 bytes, which is one 16-pixel line.
    unpackBytes = 16;
    Rect(0, 0, 16, 4);
    // Claims 4096 bytes of 0x20; only 16 fit, so the first line is all that is drawn.
    Decode({0x82, 0x00, 0x10, 0x00, 0x00, 0x00, 0xEE, 0xFF, 0xEE, 0xFF});
    Bytes expected = BeforeWith(0, Bytes(16, 0x20));
    EXPECT_EQ(Pixels(), expected);
}

} // namespace
} // namespace orvane
