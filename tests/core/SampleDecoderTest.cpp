/*
 * Checks the sound decoder: the DeltaTable step values and DecodeSamples, which turns one code
 * byte per sample into 16-bit samples by adding each code's step to a running predictor. Mono uses
 * one predictor; stereo uses two, alternating between them. The codes sit in the upper half of a
 * buffer and are decoded in place into samples written from its start. The predictors are passed
 * by reference and come back holding the last samples.
 */
#include "audio/SampleDecoder.h"
#include "container/LittleEndian.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

class SampleDecoder : public ::testing::Test {
  protected:
    // Places the code bytes in the second half of the buffer, decodes in place.
    static std::vector<std::int16_t> Decode(const std::vector<std::uint8_t>& codes, int channels,
                                            std::int16_t& first, std::int16_t& second) {
        const auto count = static_cast<std::int32_t>(codes.size());
        std::vector<std::uint8_t> buf(2 * codes.size() + 2, 0xCD);
        std::copy(codes.begin(), codes.end(), buf.begin() + count);
        DecodeSamples(buf.data(), count, channels, first, second);
        // Stereo decodes whole pairs only, so an odd trailing code gives no sample: three codes
        // give two samples.
        const std::size_t samples = channels == 1 ? codes.size() : codes.size() / 2 * 2;
        std::vector<std::int16_t> out;
        for (std::size_t i = 0; i < samples; ++i)
            out.push_back(LoadI16(&buf[2 * i]));
        return out;
    }
};

TEST_F(SampleDecoder, DeltaTableHoldsTheFormatsSteps) {
    const std::vector<std::pair<int, int>> entries = {
        {0x00, 0},    {0x01, 8},    {0x02, 16},    {0x03, 32},     {0x20, 496},
        {0x21, 512},  {0x60, 1016}, {0x61, 1024},  {0x71, 2048},   {0x78, 3840},
        {0x79, 4096}, {0x7D, 8192}, {0x7E, 12288}, {0x7F, 16384},  {0x80, 0},
        {0x81, -8},   {0x82, -16},  {0xA1, -512},  {0xFF, -16384},
    };
    // Spot checks over the lower half, which rises from 0 to 16384; for example, code 0x21 steps
    // by 512.
    for (auto [code, step] : entries)
        EXPECT_EQ(DeltaTable[static_cast<std::size_t>(code)], step) << code;
    // The upper half mirrors the lower with the sign flipped, so 0x80 is also a zero step and 0xFF
    // is -16384.
    for (std::size_t i = 0; i < 128; ++i)
        EXPECT_EQ(DeltaTable[128 + i], -DeltaTable[i]);
}

TEST_F(SampleDecoder, DecodesOneAndTwoChannels) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> codes;
        int channels;
        std::int16_t first, second;
        std::vector<std::int16_t> samples;
        std::int16_t endFirst, endSecond;
    };
    // Mono example: 0 + 8 = 8, 8 + 16 = 24, 24 - 8 = 16, and the second predictor stays 0. The
    // wrap cases rely on 16-bit wraparound: 16384 + 16384 gives -32768, and -32768 - 16384 gives
    // 16384. In stereo, even codes move the first predictor and odd codes the second: 100 + 8 and
    // -100 - 8, then 108 + 16 and -108 - 16.
    const std::vector<Case> cases = {
        {"mono", {0x01, 0x02, 0x81}, 1, 0, 0, {8, 24, 16}, 16, 0},
        {"zero steps repeat", {0x00, 0x80}, 1, 77, 0, {77, 77}, 77, 0},
        {"wraps up, not clamped", {0x7F}, 1, 16384, 0, {-32768}, -32768, 0},
        {"wraps down, not clamped", {0xFF}, 1, -32768, 0, {16384}, 16384, 0},
        {"stereo", {0x01, 0x81, 0x02, 0x82}, 2, 100, -100, {108, -108, 124, -124}, 124, -124},
        {"odd count leaves the last code", {0x01, 0x81, 0x7F}, 2, 0, 0, {8, -8}, 8, -8},
    };
    for (const auto& c : cases) {
        std::int16_t first = c.first, second = c.second;
        EXPECT_EQ(Decode(c.codes, c.channels, first, second), c.samples) << c.name;
        EXPECT_EQ(first, c.endFirst) << c.name;
        EXPECT_EQ(second, c.endSecond) << c.name;
    }
}

TEST_F(SampleDecoder, NothingDecodedForEmptyCounts) {
    // A zero or negative count must leave both predictors and the buffer as they were.
    for (std::int32_t count : {0, -1}) {
        std::uint8_t buf[4] = {1, 2, 3, 4};
        std::int16_t first = 5, second = 6;
        DecodeSamples(buf, count, 2, first, second);
        EXPECT_EQ(first, 5);
        EXPECT_EQ(second, 6);
        EXPECT_EQ(buf[0], 1);
    }
}

TEST_F(SampleDecoder, InPlaceOutputCoversExactlyTwiceTheCount) {
    std::vector<std::uint8_t> buf(2 * 64 + 4, 0xAB);
    // Multiplying by 37 spreads the 64 codes across the table, so both signs and large steps are
    // decoded in place.
    for (std::size_t i = 0; i < 64; ++i)
        buf[64 + i] = static_cast<std::uint8_t>(i * 37);
    std::int16_t l = 0, r = 0, expectL = 0, expectR = 0;
    std::vector<std::int16_t> expected;
    // The expected samples are worked out separately, with the same 16-bit wraparound casts,
    // alternating left and right.
    for (std::size_t i = 0; i < 64; i += 2) {
        expectL = static_cast<std::int16_t>(expectL + DeltaTable[buf[64 + i]]);
        expectR = static_cast<std::int16_t>(expectR + DeltaTable[buf[64 + i + 1]]);
        expected.push_back(expectL);
        expected.push_back(expectR);
    }
    // The 64 codes at offset 64 give 64 samples in bytes 0 to 127.
    DecodeSamples(buf.data(), 64, 2, l, r);
    for (std::size_t i = 0; i < 64; ++i)
        EXPECT_EQ(LoadI16(&buf[2 * i]), expected[i]) << i;
    EXPECT_EQ(buf[128], 0xAB); // nothing past 2 x count
}

} // namespace
} // namespace orvane
