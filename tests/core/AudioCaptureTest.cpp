#include "audio/AudioCapture.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(AudioCapture, WritesEachHandOverAsTheListenerHearsIt) {
    Bytes ring(6, 0);
    Bytes heard;
    AudioCapture capture(
        [&](const std::uint8_t* d, std::size_t n) { heard.insert(heard.end(), d, d + n); });
    auto handOver = [&](std::int32_t slot, std::initializer_list<std::uint8_t> bytes) {
        std::copy(bytes.begin(), bytes.end(), ring.begin() + slot * 2);
        capture.OnSlice(slot, 2, ring.data() + slot * 2);
    };
    handOver(0, {1, 2});
    ring[1] = 3;         // a later slot completes slot 0's last byte before its hand-over
    handOver(1, {4, 5}); // slot 0 is written from the ring as it stands: 1 3
    handOver(1, {6, 7}); // the same slot again: the first hand-over comes from its copy: 4 5
    handOver(2, {8, 9});
    capture.Finish();
    EXPECT_EQ(heard, (Bytes{1, 3, 4, 5, 6, 7, 8, 9}));
}

TEST(AudioCapture, NothingHandedOverWritesNothing) {
    Bytes heard;
    AudioCapture capture(
        [&](const std::uint8_t* d, std::size_t n) { heard.insert(heard.end(), d, d + n); });
    capture.Finish();
    EXPECT_TRUE(heard.empty());
}

} // namespace
} // namespace orvane
