/*
 * Checks a WAV writer through what lands on disk. The output appears at its path only once Finish
 * succeeds, and its header sizes match the bytes written. No temporary file is left behind.
 * Nothing remains when the writer is dropped unfinished or a write is refused for passing the
 * built-in limit or a limit given to Open.
 */
#include "WavWriter.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace orvane {
namespace {

using namespace orvane::testing;
using Bytes = std::vector<std::uint8_t>;

// Counts the entries directly inside dir, files and folders alike, without descending; the tests
// compare counts taken before and after to spot leftovers.
std::size_t FilesIn(const std::filesystem::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir))
        ++n;
    return n;
}

// Reads four bytes at `at` as one little-endian number, the byte order of WAV header fields.
std::uint32_t U32At(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24);
}

TEST(WavWriter, AppearsOnlyWhenFinishedWithItsSizes) {
    TempFile scratch({});
    const auto path = scratch.dir() / "out.wav";
    const std::size_t before = FilesIn(scratch.dir());
    {
        WavWriter wav;
        ASSERT_TRUE(wav.Open(path.string(), 2, 22050, 16));
        const std::uint8_t samples[6] = {1, 2, 3, 4, 5, 6};
        ASSERT_TRUE(wav.Write(samples, 6));
        EXPECT_FALSE(std::filesystem::exists(path)) << "in place before it is complete";
        const Result<> finished = wav.Finish();
        ASSERT_TRUE(finished) << finished.Error().Message();
    }
    const Bytes file = ReadWholeFile(path.string());
    // A 44-byte header plus 6 sample bytes makes 50. Offset 4 holds the RIFF size, everything
    // after the first 8 bytes (36 + 6 = 42), and offset 40 holds the data size, 6.
    ASSERT_EQ(file.size(), 44u + 6);
    EXPECT_EQ(U32At(file, 4), 36u + 6);
    EXPECT_EQ(U32At(file, 40), 6u);
    EXPECT_EQ(FilesIn(scratch.dir()), before + 1) << "a temporary file was left behind";

    // Given up before Finish (the export failed): nothing is left.
    std::filesystem::remove(path);
    {
        WavWriter wav;
        ASSERT_TRUE(wav.Open(path.string(), 1, 22050, 8));
        const std::uint8_t samples[3] = {1, 2, 3};
        ASSERT_TRUE(wav.Write(samples, 3));
    }
    EXPECT_EQ(FilesIn(scratch.dir()), before);
}

TEST(WavWriter, RefusesSoundBeyondWhatItsSizeFieldsHold) {
    TempFile scratch({});
    const auto path = scratch.dir() / "long.wav";
    WavWriter wav;
    ASSERT_TRUE(wav.Open(path.string(), 2, 22050, 16));
    const std::uint8_t samples[4] = {1, 2, 3, 4};
    ASSERT_TRUE(wav.Write(samples, 4));
    // Refused before a single byte is read or written: the count alone is
    // past the limit.
    const Result<> tooLong = wav.Write(samples, static_cast<std::size_t>(kMaxWavDataBytes - 3));
    // The 4 bytes already written plus kMaxWavDataBytes - 3 total one byte over the limit, so the
    // write fails.
    ASSERT_FALSE(tooLong);
    EXPECT_EQ(tooLong.Error().Message(),
              path.string() + ": the sound is longer than a WAV file can hold (4 GiB)");
    // A refused write leaves the writer usable: an empty write still succeeds.
    EXPECT_TRUE(wav.Write(samples, static_cast<std::size_t>(0)));
}

TEST(WavWriter, ALimitIsKeptToTheByteAndAFileRefusedLeavesNothing) {
    TempFile scratch({});
    const std::size_t before = FilesIn(scratch.dir());
    const std::uint8_t samples[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    // With a limit of 7, writing 4 and then 4 more bytes crosses it by one and is refused; with 8
    // the total fits exactly. The 8 pass runs last, so its file is the one read after the loop.
    for (const std::uint64_t most : {7u, 8u}) {
        SCOPED_TRACE(most);
        const auto path = scratch.dir() / "limited.wav";
        {
            WavWriter wav;
            ASSERT_TRUE(wav.Open(path.string(), 1, 22050, 8, most));
            ASSERT_TRUE(wav.Write(samples, 4));
            const Result<> rest = wav.Write(samples + 4, 4);
            if (most == 8) {
                ASSERT_TRUE(rest);
                ASSERT_TRUE(wav.Finish());
                // Skips the leftover count, since a finished file is meant to remain.
                continue;
            }
            ASSERT_FALSE(rest);
            EXPECT_EQ(rest.Error().Message(),
                      path.string() + ": the sound is longer than a WAV file can hold (7 bytes)");
        }
        EXPECT_EQ(FilesIn(scratch.dir()), before);
    }
    const Bytes written = ReadWholeFile((scratch.dir() / "limited.wav").string());
    ASSERT_EQ(written.size(), 44u + 8u);
    EXPECT_EQ(U32At(written, 40), 8u);
}

} // namespace
} // namespace orvane
