/*
 * Tests the frame reader by decoding single frames of small movies built in memory, each with a 4
 * x 2 picture. It covers palette restores and changes, parts of other types and the end entry,
 * parts cut short or oversized, the audio ring moving on after each frame, initial audio parts
 * filling slots by their mask, a file ending inside a slice mask, and a stop request between
 * parts. The fixture's Load must come before DecodeFrame: it loads the movie and hooks the
 * listener so that every slice hand-over is recorded as its slot and first byte.
 */
#include "MovieFixture.h"

#include "container/MovieErrors.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace orvane::testing;

// Mono 8-bit sound with two-sample slices; slice j of a test carries the bytes
// j, j so that hand-overs tell which slice went where.
SoundFormat Mono8(std::uint16_t sliceCount, std::uint16_t extraFlags = 0) {
    SoundFormat f;
    f.layout = SoundLayout::Mono8;
    f.sliceSize = 2;
    f.sliceCount = sliceCount;
    f.extraFlags = extraFlags;
    return f;
}
Bytes Slice(std::uint8_t j) {
    return {j, j};
}

// A 4 x 2 raw picture of one colour, method byte first.
Bytes Raw(std::uint8_t colour) {
    // Nine bytes: b[0] becomes method 0x02, and the eight bytes after it are the 4 x 2 picture's
    // pixels, one byte each.
    Bytes b(1 + 8, colour);
    b[0] = 0x02;
    return b;
}
// Corners are inclusive, so this covers columns 0 to 3 and rows 0 to 1, the whole picture; {0, 1,
// 3, 1} further down is the second row alone, four pixels.
const Rect kWhole{0, 0, 3, 1};

// One hand-over as the listener saw it; firstByte is 0x80 for a silent slice, while the test
// slices carry their own number.
struct Slot {
    std::int32_t slot;
    std::uint8_t firstByte;
    bool operator==(const Slot&) const = default;
};

class FrameReader : public ::testing::Test {
  protected:
    void Load(const MovieBuilder& b) {
        m = LoadMovie(b);
        ASSERT_TRUE(m.loaded) << m->LoadError();
        // Set again on every Load, so each loaded movie reports into the same slots vector; tests
        // that load several movies clear it themselves.
        listener.OnAudioSlice = [this](std::int32_t slot, std::int32_t, const std::uint8_t* data) {
            slots.push_back({slot, data[0]});
        };
    }
    MovieBuilder Movie() {
        MovieBuilder b;
        b.SetSize(4, 2);
        return b;
    }
    Bytes Pixels() {
        // Only the eight bytes of the 4 x 2 picture are compared, whatever the rest of the buffer
        // holds.
        const std::span<const std::uint8_t> pixels = m->Picture().pixels.first(8);
        return Bytes(pixels.begin(), pixels.end());
    }

    LoadedMovie m;
    DecodeListener listener;
    std::vector<Slot> slots;
};

TEST_F(FrameReader, FrameZeroRestoresTheHeaderPalette) {
    Palette header{}, other{};
    header[0] = 10;
    other[0] = 50;
    Load(Movie()
             .SetPalette(header)
             .AddFrame({VideoPart(kWhole, Raw(1))})
             .AddFrame({VideoPart(kWhole, Raw(2), &other)}));
    m->DecodeFrame(0, listener);
    m->DecodeFrame(1, listener);
    EXPECT_EQ(m->State().Palette.Entries[0], 50);
    // Decoding frame 0 again after frame 1 changed entry 0 to 50 must bring back the header's 10,
    // not keep the last palette.
    m->DecodeFrame(0, listener);
    EXPECT_EQ(m->State().Palette.Entries[0], 10);
    EXPECT_EQ(Pixels(), Bytes(8, 1));
}

TEST_F(FrameReader, PaletteOnlyPartChangesThePaletteAndDrawsNothing) {
    Palette other{};
    other[3] = 33;
    Load(Movie().AddFrame({VideoPart(kWhole, Raw(7))}).AddFrame({VideoPart(kWhole, {}, &other)}));
    m->DecodeFrame(0, listener);
    m->DecodeFrame(1, listener);
    EXPECT_EQ(m->State().Palette.Entries[4], 33);
    // The part has no picture bytes, so frame 0's colour 7 stays in every pixel.
    EXPECT_EQ(Pixels(), Bytes(8, 7));
    EXPECT_TRUE(m->DecodeIssue().empty());
}

TEST_F(FrameReader, PaletteBitOnAPartTooShortForItDropsThePart) {
    Palette other{};
    other[0] = 33;
    Part part = VideoPart(kWhole, {}, &other);
    // The part claims a palette but carries only 600 bytes; the reader drops it, leaves entry 0 at
    // 0, still moves on by its size, and names the palette in DecodeIssue.
    part.payload.resize(600);
    Load(Movie().AddFrame({part, VideoPart(kWhole, Raw(5))}));
    m->DecodeFrame(0, listener);
    EXPECT_EQ(m->State().Palette.Entries[0], 0);
    EXPECT_EQ(Pixels(), Bytes(8, 5)); // the next part is read from the right place
    EXPECT_NE(m->DecodeIssue().find("palette"), std::string::npos);
}

TEST_F(FrameReader, PartsOfOtherTypesAndTheEndEntry) {
    // Type 3 is passed over by its Size; type 5 consumes nothing; type 0 ends the walk.
    Load(Movie().AddFrame({OtherPart(3, Bytes(7, 0xEE)), StayInPlacePart(99),
                           VideoPart(kWhole, Raw(4)), EndPart(), VideoPart(kWhole, Raw(9))}));
    m->DecodeFrame(0, listener);
    EXPECT_EQ(Pixels(), Bytes(8, 4));
}

TEST_F(FrameReader, VideoPartCutShortByTheEndOfTheFileIsDecodedFromWhatWasRead) {
    const Bytes file = Movie().AddFrame({VideoPart(kWhole, Raw(6))}).Build();
    // Removing the last four bytes removes the second row's pixels, which stay 0 while the first
    // row is drawn.
    m = LoadMovie(Bytes(file.begin(), file.end() - 4)); // the second row loses its pixels
    ASSERT_TRUE(m.loaded);
    m->DecodeFrame(0, listener);
    EXPECT_EQ(Pixels(), (Bytes{6, 6, 6, 6, 0, 0, 0, 0}));
}

TEST_F(FrameReader, OversizedVideoPartIsCutAndTheNextPartStillFound) {
    Bytes big = Raw(3);
    big.resize(3000, 0x77); // trailing bytes beyond what the rectangle needs
    MovieBuilder b = Movie();
    b.AddFrame({VideoPart(kWhole, big), VideoPart({0, 1, 3, 1}, {0x02, 8, 8, 8, 8})});
    b.SetFrameDataSize(16);
    Load(b);
    m->DecodeFrame(0, listener);
    // The first row comes from the oversized part and the second from the part after it, so the
    // reader skipped the 3000-byte part's trailing bytes correctly.
    EXPECT_EQ(Pixels(), (Bytes{3, 3, 3, 3, 8, 8, 8, 8}));
    EXPECT_NE(m->DecodeIssue().find("larger"), std::string::npos);
}

TEST_F(FrameReader, AudioSlotAdvancesAfterEveryFrame) {
    // Frame 0: two slices (both to slot 0); frame 1: no audio; frame 2: starts
    // with an end entry; frame 3: a silent slice.
    Load(Movie()
             .SetSound(Mono8(3))
             .AddFrame({AudioSlicePart(Slice(1)), AudioSlicePart(Slice(2))})
             .AddFrame({VideoPart(kWhole, Raw(1))})
             .AddFrame({EndPart(), AudioSlicePart(Slice(9))})
             .AddFrame({SilentSlicePart()}));
    std::vector<std::int32_t> after;
    for (std::int32_t n = 0; n < 4; ++n) {
        m->DecodeFrame(n, listener);
        after.push_back(m->State().AudioSlot);
    }
    // With three slots the ring goes 0 -> 1 -> 2 -> 0 -> 1, one step per frame, even for a frame
    // with no audio. Frame 2's slice sits after an end entry and is never handed over, and frame
    // 3's silent slice lands in slot 0.
    EXPECT_EQ(after, (std::vector<std::int32_t>{1, 2, 0, 1}));
    EXPECT_EQ(slots, (std::vector<Slot>{{0, 1}, {0, 2}, {0, 0x80}}));
}

TEST_F(FrameReader, InitialAudioPartFillsTheRingByItsMask) {
    struct Case {
        const char* name;
        std::uint16_t flags;
        std::vector<Bytes> payloads;
        std::vector<Slot> slots;
        std::int32_t slotAfter;
    };
    // Mask 5 is 0b101, so slots 0 and 2 are silent and take no payload. The ring's last slot (7,
    // or 6 with one fewer) plus the frame's own step gives slotAfter: 7 + 1 wraps to 0 in eight
    // slots, and 6 + 1 is 7.
    const std::vector<Case> cases = {
        {"no spare slot",
         0,
         {Slice(1), Slice(3), Slice(4), Slice(5), Slice(6), Slice(7)},
         {{0, 0x80}, {1, 1}, {2, 0x80}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}},
         0},
        {"one slice fewer",
         vmd::kSoundOneFewer,
         {Slice(1), Slice(3), Slice(4), Slice(5), Slice(6)},
         {{0, 0x80}, {1, 1}, {2, 0x80}, {3, 3}, {4, 4}, {5, 5}, {6, 6}},
         7},
        {"leading slice goes to slot 0 first",
         vmd::kSoundLeadingSlice,
         {Slice(0xA), Slice(1), Slice(3), Slice(4), Slice(5), Slice(6)},
         {{0, 0xA}, {0, 0x80}, {1, 1}, {2, 0x80}, {3, 3}, {4, 4}, {5, 5}, {6, 6}},
         7},
    };
    for (const auto& c : cases) {
        slots.clear();
        // A video part right after the audio part shows that exactly the data
        // slices' payloads were consumed.
        Load(Movie()
                 .SetSound(Mono8(8, c.flags))
                 .AddFrame({InitialAudioPart(5, c.payloads), VideoPart(kWhole, Raw(2))}));
        m->DecodeFrame(0, listener);
        EXPECT_EQ(slots, c.slots) << c.name;
        EXPECT_EQ(m->State().AudioSlot, c.slotAfter) << c.name;
        EXPECT_EQ(Pixels(), Bytes(8, 2)) << c.name;
    }
}

TEST_F(FrameReader, MaskedSlicesBeyondThirtyTwoAreAlwaysData) {
    std::vector<Bytes> payloads;
    for (std::uint8_t j = 0; j < 8; ++j)
        payloads.push_back(Slice(static_cast<std::uint8_t>(32 + j)));
    // The mask has only 32 bits: slots 0 to 31 are silent, and slots 32 to 39 take the eight
    // payloads.
    Load(Movie().SetSound(Mono8(40)).AddFrame({InitialAudioPart(0xFFFFFFFF, payloads)}));
    m->DecodeFrame(0, listener);
    ASSERT_EQ(slots.size(), 40u);
    EXPECT_EQ(slots[31], (Slot{31, 0x80}));
    EXPECT_EQ(slots[32], (Slot{32, 32}));
    EXPECT_EQ(slots[39], (Slot{39, 39}));
}

TEST_F(FrameReader, AudioPartsInAMovieWithoutSoundConsumeNothing) {
    // Without sound the audio part's bytes are not consumed, so the video part after it is still
    // found and nothing is handed over.
    Load(Movie().AddFrame({AudioSlicePart({}), VideoPart(kWhole, Raw(3))}));
    m->DecodeFrame(0, listener);
    EXPECT_EQ(Pixels(), Bytes(8, 3));
    EXPECT_TRUE(slots.empty());
}

TEST_F(FrameReader, SliceMaskCutByTheEndOfTheFileRaises) {
    const Bytes file =
        Movie().SetSound(Mono8(2)).AddFrame({InitialAudioPart(0, {Slice(1), Slice(2)})}).Build();
    // Cutting six bytes leaves the mask incomplete. Unlike a cut video part, this throws instead
    // of decoding from what was read.
    m = LoadMovie(Bytes(file.begin(), file.end() - 6));
    ASSERT_TRUE(m.loaded);
    try {
        m->DecodeFrame(0, listener);
        FAIL() << "no error raised";
    } catch (const MovieIOError& e) {
        EXPECT_EQ(e.Code(), kReadEndedEarly);
        EXPECT_STREQ(e.what(), "the file ends before frame 0's data");
    }
}

TEST_F(FrameReader, AStopRequestEndsTheFrameBetweenParts) {
    Load(Movie()
             .SetSound(Mono8(2))
             .AddFrame({InitialAudioPart(0, {Slice(1), Slice(2)})})
             .AddFrame(
                 {VideoPart(kWhole, Raw(5)), AudioSlicePart(Slice(3)), VideoPart(kWhole, Raw(6))}));
    m->DecodeFrame(0, listener);
    slots.clear();
    int asked = 0;
    // The first ask allows the video part; the second returns false before the audio slice, so
    // asked ends at 2.
    listener.KeepDecoding = [&] { return ++asked <= 1; };
    m->DecodeFrame(1, listener);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(Pixels(), Bytes(8, 5)) << "only the first part is decoded";
    EXPECT_TRUE(slots.empty());
    // Frame 0's slots 0 and 1 end the ring at 1, and its step wraps it to 0; frame 1, stopped
    // early, takes no step.
    EXPECT_EQ(m->State().AudioSlot, 0) << "a frame cut short does not move the ring on";
}

} // namespace
} // namespace orvane
