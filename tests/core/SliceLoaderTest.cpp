/*
 * Drives TVMD::LoadAudioSlice over each sound layout. Open builds an 814-byte header, turns it
 * into facts with ReadMovieFacts, and opens a movie on a temporary file. That file holds only the
 * payload of the slice to be loaded, so the file position afterwards counts the bytes one slice
 * used. Each hand-over to the listener is recorded with its slot, its byte count and its data's
 * offset into the audio ring. The tests can then check both where a slot lies in the ring and what
 * the loader left there.
 */
#include "TempFile.h"

#include "audio/SampleDecoder.h"
#include "container/LittleEndian.h"
#include "container/MovieErrors.h"
#include "container/TVMD.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <span>
#include <vector>

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::TempFile;

// Mono16 and Stereo16 are marked by a negative slice size; Stereo8 and Interleaved16 are marked by
// sound flags.
enum class Layout { Mono8, Mono16, Stereo8, Stereo16, Interleaved16 };

struct HandOver {
    std::int32_t slot;
    std::int32_t bytes;
    std::ptrdiff_t offset; // of the address in the ring
};

// A movie object reading slices from a file of slice payloads, with the sound
// format set as LoadHeader would set it.
class SliceLoader : public ::testing::Test {
  protected:
    void Open(Layout layout, std::uint16_t sliceSize, std::uint16_t sliceCount, const Bytes& file) {
        temp = std::make_unique<TempFile>(file);
        // 16-bit mono and stereo sound say so with a negative slice size.
        const bool negative = layout == Layout::Mono16 || layout == Layout::Stereo16;
        const bool stereo = layout == Layout::Stereo8 || layout == Layout::Stereo16;
        const std::uint16_t flags = layout == Layout::Interleaved16 ? vmd::kSoundInterleaved16
                                    : stereo                        ? vmd::kSoundStereo
                                                                    : 0;
        std::array<std::uint8_t, 814> header{};
        StoreU16(&header[vmd::kFlags], vmd::kFlagHasSound);
        StoreU16(&header[vmd::kSliceSize],
                 negative ? static_cast<std::uint16_t>(65536 - sliceSize) : sliceSize);
        StoreU16(&header[vmd::kSliceCount], sliceCount);
        StoreU16(&header[vmd::kSoundFlags], flags);
        // Only the flags, slice size, slice count and sound flags are set; every other header byte
        // is zero.
        movie = std::make_unique<TVMD>(temp->path(), ReadMovieFacts(header));
        ASSERT_TRUE(movie->IsOpen());
        // The hook is set after the movie exists, because it takes the ring's address from the
        // movie to work out each offset.
        listener.OnAudioSlice = [this](std::int32_t slot, std::int32_t bytes,
                                       const std::uint8_t* data) {
            handOvers.push_back({slot, bytes, data - movie->GetAudioRing().data()});
        };
    }
    void SetPredictors(std::int16_t left, std::int16_t right) {
        // The predictors are changed on a copy of the decode state, which is then written back
        // whole.
        DecodeState state = movie->State();
        state.PredictorL = left;
        state.PredictorR = right;
        movie->RestoreState(state);
    }
    void FillRing(std::uint8_t value) {
        DecodeState state = movie->State();
        std::memset(state.AudioRing.data(), value, state.AudioRing.size());
        movie->RestoreState(state);
    }

    // firstByte is a byte offset into the ring, not a sample index.
    std::vector<std::int16_t> Samples(std::size_t firstByte, std::size_t count) const {
        std::vector<std::int16_t> s;
        for (std::size_t i = 0; i < count; ++i)
            s.push_back(LoadI16(movie->GetAudioRing().data() + firstByte + 2 * i));
        return s;
    }
    Bytes RingBytes(std::size_t from, std::size_t n) const {
        const std::span<const std::uint8_t> ring = movie->GetAudioRing().subspan(from, n);
        return Bytes(ring.begin(), ring.end());
    }

    std::unique_ptr<TempFile> temp;
    std::unique_ptr<TVMD> movie;
    DecodeListener listener;
    std::vector<HandOver> handOvers;
};

TEST_F(SliceLoader, Mono16StartsFromItsInitialSampleAndLeavesThePredictors) {
    // The file holds the initial sample 0x0064 = 100, then codes 01, 02 and 81, which give 108,
    // 124 and 116. Slot 1 of a four-sample slice starts at byte 8 and takes 8 bytes, and all five
    // file bytes are used.
    Open(Layout::Mono16, 4, 2, {0x64, 0x00, 0x01, 0x02, 0x81});
    SetPredictors(7, 9);
    movie->LoadAudioSlice(1, false, listener);
    EXPECT_EQ(Samples(8, 4), (std::vector<std::int16_t>{100, 108, 124, 116}));
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].slot, 1);
    EXPECT_EQ(handOvers[0].bytes, 8);
    EXPECT_EQ(handOvers[0].offset, 8);
    // Mono16 starts from the slice's own initial sample, so the predictors set beforehand stay as
    // they were.
    EXPECT_EQ(movie->State().PredictorL, 7);
    EXPECT_EQ(movie->State().PredictorR, 9);
    EXPECT_EQ(movie->FilePosition(), 5u);
}

TEST_F(SliceLoader, Stereo16SetsThePredictorsFromEachSlice) {
    // The initial samples are left 10 and right -10, taken from two little-endian words. Code 01
    // then adds 8 to the left and 81 takes 8 from the right, and the last pair becomes the
    // predictors.
    Open(Layout::Stereo16, 2, 1, {0x0A, 0x00, 0xF6, 0xFF, 0x01, 0x81});
    movie->LoadAudioSlice(0, false, listener);
    EXPECT_EQ(Samples(0, 4), (std::vector<std::int16_t>{10, -10, 18, -18}));
    EXPECT_EQ(movie->State().PredictorL, 18);
    EXPECT_EQ(movie->State().PredictorR, -18);
}

TEST_F(SliceLoader, Stereo16WithOneSampleHoldsJustTheInitialSamples) {
    // A one-sample stereo slice is only its two initial words, 0x1234 and 0xEDCC, with no codes
    // after them.
    Open(Layout::Stereo16, 1, 1, {0x34, 0x12, 0xCC, 0xED});
    movie->LoadAudioSlice(0, false, listener);
    EXPECT_EQ(Samples(0, 2),
              (std::vector<std::int16_t>{0x1234, static_cast<std::int16_t>(0xEDCC)}));
}

TEST_F(SliceLoader, EightBitSlicesAreStoredAsTheyAre) {
    // Three stereo 8-bit frames make six bytes, so slot 1 starts at byte 6.
    Open(Layout::Stereo8, 3, 2, {0x10, 0x20, 0x30, 0x40, 0x50, 0x60});
    movie->LoadAudioSlice(1, false, listener);
    EXPECT_EQ(RingBytes(6, 6), (Bytes{0x10, 0x20, 0x30, 0x40, 0x50, 0x60}));
    ASSERT_EQ(handOvers.size(), 1u);
    EXPECT_EQ(handOvers[0].bytes, 6);
    EXPECT_EQ(handOvers[0].offset, 6);
}

TEST_F(SliceLoader, InterleavedOddSlicesPairAcrossSlots) {
    // Three codes per slice cannot be split evenly into left and right pairs.
    Open(Layout::Interleaved16, 3, 2, {0x01, 0x02, 0x03, 0x81, 0x82, 0x83});
    movie->LoadAudioSlice(0, false, listener);
    // The first pair in slot 0 decodes to left 8 and right 16; its third code waits for a partner.
    EXPECT_EQ(Samples(0, 2), (std::vector<std::int16_t>{8, 16}));
    EXPECT_EQ(RingBytes(4, 2), (Bytes{0x03, 0x00})); // held-back code byte, unwritten byte
    movie->LoadAudioSlice(1, false, listener);
    // Read as one stream alternating left and right across both slots: left 8, 40, 24 from codes
    // 01, 03, 82, and right 16, 8, -24 from codes 02, 81, 83. The held-back code fills slot 0's
    // third sample, 40, once slot 1 arrives.
    EXPECT_EQ(Samples(0, 3), (std::vector<std::int16_t>{8, 16, 40}));
    EXPECT_EQ(Samples(6, 3), (std::vector<std::int16_t>{8, 24, -24}));
    EXPECT_EQ(movie->State().PredictorL, 24);
    EXPECT_EQ(movie->State().PredictorR, -24);
    EXPECT_EQ(handOvers.size(), 2u); // slot 0 is not handed on again
}

TEST_F(SliceLoader, InterleavedPredictorsRunOnAcrossSilentSlices) {
    // Slot 0 leaves left 8 and right -8. The silent slot 1 writes zeros and leaves both predictors
    // alone. Slot 2 then adds 16 and -16, giving 24 and -24.
    Open(Layout::Interleaved16, 2, 3, {0x01, 0x81, 0x02, 0x82});
    movie->LoadAudioSlice(0, false, listener);
    movie->LoadAudioSlice(1, true, listener);
    movie->LoadAudioSlice(2, false, listener);
    EXPECT_EQ(Samples(0, 6), (std::vector<std::int16_t>{8, -8, 0, 0, 24, -24}));
}

TEST_F(SliceLoader, InterleavedOddSlotAfterASilentEvenSlot) {
    // The silent slot's last code byte is 0: it adds nothing to the left
    // predictor, which becomes the silent slot's last sample.
    Open(Layout::Interleaved16, 3, 2, {0x81, 0x01, 0x02});
    SetPredictors(500, -500);
    movie->LoadAudioSlice(0, true, listener);
    movie->LoadAudioSlice(1, false, listener);
    // The held code 0 pairs with slot 1's first code, 81. Left 500 + 0 = 500 goes into slot 0's
    // last sample, and right -500 - 8 = -508 opens slot 1. Codes 01 and 02 then give 508 and -492.
    EXPECT_EQ(Samples(0, 3), (std::vector<std::int16_t>{0, 0, 500}));
    EXPECT_EQ(Samples(6, 3), (std::vector<std::int16_t>{-508, 508, -492}));
}

TEST_F(SliceLoader, SilentSlicesFillTheWholeSlotWithTheZeroLevel) {
    struct Case {
        Layout layout;
        std::size_t slotBytes;
        std::uint8_t level;
    };
    // With a slice size of 5, a slot takes 5 bytes for mono 8-bit, 10 for stereo 8-bit, mono
    // 16-bit and interleaved, and 20 for stereo 16-bit. Silence is 0x80 in the 8-bit layouts and 0
    // in the 16-bit ones.
    for (const Case& c : {Case{Layout::Mono8, 5, 0x80}, Case{Layout::Stereo8, 10, 0x80},
                          Case{Layout::Mono16, 10, 0}, Case{Layout::Interleaved16, 10, 0},
                          Case{Layout::Stereo16, 20, 0}}) {
        // This is cleared per case because each Open makes a new movie, while the record of
        // hand-overs lives in the fixture.
        handOvers.clear();
        Open(c.layout, 5, 2, {});
        // Prefilling the ring with 0x5A shows exactly which bytes the silent load wrote.
        FillRing(0x5A);
        movie->LoadAudioSlice(1, true, listener);
        EXPECT_EQ(RingBytes(c.slotBytes, c.slotBytes), Bytes(c.slotBytes, c.level));
        EXPECT_EQ(RingBytes(0, c.slotBytes), Bytes(c.slotBytes, 0x5A)); // slot 0 untouched
        EXPECT_EQ(handOvers.size(), 1u);
        // A silent slice reads nothing from the file, which is empty here.
        EXPECT_EQ(movie->FilePosition(), 0u);
    }
}

TEST_F(SliceLoader, WithoutAHookTheSlotIsStillFilled) {
    Open(Layout::Mono8, 2, 1, {7, 9});
    // A default listener has no OnAudioSlice hook to call.
    movie->LoadAudioSlice(0, false, DecodeListener{});
    EXPECT_EQ(RingBytes(0, 2), (Bytes{7, 9}));
}

TEST_F(SliceLoader, ASliceCutByTheEndOfTheFileRaisesWithoutHandingOn) {
    // A four-sample stereo 16-bit slice needs more than the five bytes present, so the read ends
    // early.
    Open(Layout::Stereo16, 4, 1, {1, 0, 2, 0, 0x11});
    SetPredictors(3, 0);
    try {
        movie->LoadAudioSlice(0, false, listener);
        FAIL() << "no error raised";
    } catch (const MovieIOError& e) {
        EXPECT_EQ(e.Code(), kReadEndedEarly);
    }
    // When loading fails, nothing is handed on and the predictors keep the values set before.
    EXPECT_TRUE(handOvers.empty());
    EXPECT_EQ(movie->State().PredictorL, 3);
}

} // namespace
} // namespace orvane
