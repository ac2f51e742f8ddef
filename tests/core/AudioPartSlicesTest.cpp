// The rule for what an audio part loads (PartCursor.h's SlicesOfAudioPart):
// which slices, into which slots, which of them silent, and how many bytes
// of the file they take; and the frame reader loading exactly what the rule
// says and reporting it with each part it reads.
#include "MovieFixture.h"

#include "container/PartCursor.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace orvane::testing;

// Mono 8-bit slices of two samples: a slice that is read takes two bytes.
SoundShape Shape(std::uint16_t sliceCount, std::uint16_t flags) {
    return DeriveSoundShape(2, sliceCount, flags);
}

std::vector<std::int32_t> Range(std::int32_t from, std::int32_t to) {
    std::vector<std::int32_t> r;
    for (std::int32_t i = from; i < to; ++i)
        r.push_back(i);
    return r;
}

TEST(AudioPartSlices, WhichSlicesAPartLoadsWhereAndWhichAreSilent) {
    constexpr std::uint16_t kLeading = vmd::kSoundLeadingSlice;
    constexpr std::uint16_t kOneFewer = vmd::kSoundOneFewer;
    std::vector<std::int32_t> leadingThenSlots = {0};
    for (std::int32_t s : Range(0, 39))
        leadingThenSlots.push_back(s);
    struct Case {
        const char* name;
        SoundShape shape;
        std::uint8_t kind;
        std::uint32_t mask;
        std::vector<std::int32_t> silent; // indices among the slices loaded
        std::vector<std::int32_t> slots;  // with the ring at slot 2 before the part
        std::int32_t slotAfter;
        std::uint64_t bytes;
    };
    const std::vector<Case> cases = {
        {"a slice", Shape(8, 0), vmd::kAudioSlice, 0, {}, {2}, 2, 2},
        {"a silent slice", Shape(8, 0), vmd::kAudioSilent, 0, {0}, {2}, 2, 0},
        {"an unknown kind", Shape(8, 0), 0, 0, {}, {}, 2, 0},
        {"another unknown kind", Shape(8, 0), 4, 0xFF, {}, {}, 2, 0},
        {"initial, every slot",
         Shape(8, 0),
         vmd::kAudioInitial,
         0b101,
         {0, 2},
         Range(0, 8),
         7,
         4 + 6 * 2},
        {"initial, one slot fewer",
         Shape(8, kOneFewer),
         vmd::kAudioInitial,
         0b101,
         {0, 2},
         Range(0, 7),
         6,
         4 + 5 * 2},
        {"initial with the leading slice",
         Shape(8, kLeading),
         vmd::kAudioInitial,
         0b101,
         {1, 3},
         {0, 0, 1, 2, 3, 4, 5, 6},
         6,
         4 + 6 * 2},
        {"initial, leading slice and one fewer",
         Shape(8, kLeading | kOneFewer),
         vmd::kAudioInitial,
         0b11,
         {1, 2},
         {0, 0, 1, 2, 3, 4, 5},
         5,
         4 + 5 * 2},
        {"mask bits past the ring's slots mean nothing",
         Shape(3, 0),
         vmd::kAudioInitial,
         0xFFFFFFF8u | 0b010,
         {1},
         {0, 1, 2},
         2,
         4 + 2 * 2},
        {"slots from 32 on have no bit and are read", Shape(40, 0), vmd::kAudioInitial, 0xFFFFFFFFu,
         Range(0, 32), Range(0, 40), 39, 4 + 8 * 2},
        {"the leading slice shifts the 32 bits by one", Shape(40, kLeading), vmd::kAudioInitial,
         0xFFFFFFFFu, Range(1, 33), leadingThenSlots, 38, 4 + 8 * 2},
        // LoadHeader refuses a ring the mask covers no slot of; the rule
        // still loads only the leading slice, as the reader always did.
        {"no slot under the mask",
         Shape(1, kLeading),
         vmd::kAudioInitial,
         0xFFFFFFFFu,
         {},
         {0},
         -1,
         4 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const AudioPartSlices s = SlicesOfAudioPart(c.shape, c.kind, c.mask);
        std::vector<std::int32_t> silent, slots;
        for (std::int32_t i = 0; i < s.count; ++i) {
            if (s.IsSilent(i))
                silent.push_back(i);
            slots.push_back(s.Slot(i, 2));
        }
        EXPECT_EQ(silent, c.silent);
        EXPECT_EQ(s.SilentCount(), static_cast<std::int32_t>(c.silent.size()));
        EXPECT_EQ(slots, c.slots);
        EXPECT_EQ(s.SlotAfter(2), c.slotAfter);
        EXPECT_EQ(s.ReadBytes(c.shape), c.bytes);
    }
}

// What the reader loaded (its slice hand-overs) and how far it moved, beside
// what it reported of each audio part.
TEST(AudioPartSlices, TheFrameReaderLoadsAndReportsWhatTheRuleSays) {
    SoundFormat sound;
    sound.layout = SoundLayout::Mono8;
    sound.sliceSize = 2;
    sound.sliceCount = 36;
    sound.extraFlags = vmd::kSoundLeadingSlice | vmd::kSoundOneFewer;
    // Slices carry 1..n, never the 0x80 of a silent slot.
    const std::uint32_t mask = 0x80000005u;
    std::vector<Bytes> initial;
    std::uint8_t next = 1;
    auto slice = [&] {
        const Bytes b{next, next};
        ++next;
        return b;
    };
    initial.push_back(slice()); // the leading slice
    for (int j = 0; j < 34; ++j)
        if (j >= 32 || ((mask >> j) & 1u) == 0)
            initial.push_back(slice());
    MovieBuilder b;
    b.SetSize(4, 2).SetSound(sound);
    b.AddFrame({InitialAudioPart(mask, initial)});
    b.AddFrame({AudioSlicePart(slice()), SilentSlicePart(), AudioPart(7, {})});
    LoadedMovie m = LoadMovie(b);
    ASSERT_TRUE(m.loaded) << m->LoadError();
    const SoundShape& shape = m->Facts().Sound;

    struct Loaded {
        std::int32_t slot;
        bool silent;
        bool operator==(const Loaded&) const = default;
    };
    std::vector<Loaded> loaded, reported;
    DecodeListener listener;
    listener.OnAudioSlice = [&](std::int32_t slot, std::int32_t, const std::uint8_t* data) {
        loaded.push_back({slot, data[0] == 0x80});
    };
    std::int32_t ring = 0;
    int audioParts = 0;
    listener.OnPart = [&](std::int32_t, const PartRead& part) {
        if (part.entry[vmd::kPartType] != vmd::kPartAudio)
            return;
        ++audioParts;
        ASSERT_TRUE(part.audioRead);
        for (std::int32_t i = 0; i < part.slices.count; ++i)
            reported.push_back({part.slices.Slot(i, ring), part.slices.IsSilent(i)});
        ring = part.slices.SlotAfter(ring);
        EXPECT_EQ(part.bytes, part.slices.ReadBytes(shape));
    };
    for (std::int32_t n = 0; n < m->GetFrameCount(); ++n) {
        m->DecodeFrame(n, listener);
        ring = (ring + 1) % m->GetSliceCount(); // a slot on after every frame
    }
    EXPECT_EQ(audioParts, 4);
    EXPECT_EQ(reported, loaded);
    // The leading slice, 34 masked slots (0, 2 and 31 silent), then a slice
    // and a silent slice into slot 34.
    ASSERT_EQ(loaded.size(), 1u + 34 + 2);
    EXPECT_EQ(loaded[1], (Loaded{0, true}));
    EXPECT_EQ(loaded[3], (Loaded{2, true}));
    EXPECT_EQ(loaded[32], (Loaded{31, true}));
    EXPECT_EQ(loaded[35], (Loaded{34, false}));
    EXPECT_EQ(loaded[36], (Loaded{34, true}));
}

} // namespace
} // namespace orvane
