/*
 * Checks what TVMD::LoadHeader accepts and refuses, mostly on small movies built in memory and
 * loaded through a temporary file by LoadMovie. Some failures only make LoadHeader return false
 * and leave a reason in LoadError, while files cut short throw a MovieIOError out of the load; the
 * two helpers catch that and report its code or text. Other tests check what a loaded movie holds:
 * buffer sizes bounded by the file, the palette, the sound format and ring, and the stored sample
 * rate. Refused headers must leave the frame buffer unallocated.
 */
#include "MovieFixture.h"

#include "container/MovieErrors.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <sys/stat.h>
#include <tuple>

namespace orvane {
namespace {

using namespace orvane::testing;

// A 16 x 8 movie with one frame whose single video part covers the whole picture (corners 0,0 and
// 15,7, both inclusive), with one byte more than its 128 pixels of data.
MovieBuilder SmallMovie() {
    MovieBuilder b;
    b.SetSize(16, 8);
    b.AddFrame({VideoPart({0, 0, 15, 7}, Bytes(1 + 16 * 8, 0x02))});
    return b;
}

// The LoadedMovie is dropped at once, so only the thrown code survives; -1 means the load threw no
// MovieIOError at all, even if LoadHeader refused the file.
int IOErrorCode(const Bytes& bytes) {
    try {
        LoadMovie(bytes);
    } catch (const MovieIOError& e) {
        return e.Code();
    }
    return -1;
}

TEST(LoadHeader, OnlyRegularFilesOpenAndTheRefusalSaysWhy) {
    // A FIFO must not block the open (nobody will ever write to it); a
    // directory must not pass for a huge file.
    TempFile scratch({});
    const auto fifo = scratch.dir() / "fifo.vmd";
    // Mode 0600 lets only the owner read and write; the test fails at once if the FIFO cannot be
    // made.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto folder = scratch.dir() / "folder.vmd";
    std::filesystem::create_directory(folder);
    const struct {
        std::string path;
        const char* reason;
    } cases[] = {
        {"/nonexistent/folder/movie.vmd", "No such file or directory"},
        {folder.string(), "it is a directory, not a regular file"},
        {fifo.string(), "it is a FIFO, not a regular file"},
    };
    for (const auto& c : cases) {
        // The refusal already shows after construction, and LoadHeader must then fail quietly with
        // the same text rather than throw.
        TVMD movie(c.path);
        EXPECT_FALSE(movie.IsOpen()) << c.path;
        EXPECT_FALSE(movie.LoadHeader()) << c.path;
        EXPECT_EQ(movie.LoadError(), std::string("the file cannot be opened: ") + c.reason);
    }
}

TEST(LoadHeader, RefusesAWrongFirstWord) {
    // Each value is written little-endian into the first two bytes, over the word the builder
    // wrote.
    for (std::uint16_t first : {813, 815, 0}) {
        Bytes bytes = SmallMovie().Build();
        bytes[0] = static_cast<std::uint8_t>(first);
        bytes[1] = static_cast<std::uint8_t>(first >> 8);
        auto m = LoadMovie(bytes);
        EXPECT_FALSE(m.loaded) << first;
        EXPECT_NE(m->LoadError().find("not a VMD movie"), std::string::npos);
        // A refused first word stops the load before any frame table is allocated.
        EXPECT_EQ(m->Allocated().frameTable, 0u);
    }
}

// Same pattern as IOErrorCode, but returns the message; "no error" means nothing was thrown.
std::string IOErrorText(const Bytes& bytes) {
    try {
        LoadMovie(bytes);
    } catch (const MovieIOError& e) {
        return e.what();
    }
    return "no error";
}

TEST(LoadHeader, FilesEndingInsideTheHeaderOrTablesRaiseReadEndedEarlyAndSayWhere) {
    const BuiltMovie built = SmallMovie().BuildWithLayout();
    // Each part table entry takes 16 bytes, so the tables end this far into the file; one byte
    // less must still count as cut short.
    const std::size_t tablesEnd = built.layout.partTableOffset + built.layout.partsPerFrame * 16u;
    const struct {
        std::size_t cut;
        const char* text;
    } cuts[] = {
        {1, "the file is too short to hold a movie header"},
        {2, "the file is too short to hold a movie header"},
        {500, "the file is too short to hold a movie header"},
        {816, "the file is shorter than its header says: it ends before the frame table"},
        {819, "the file is shorter than its header says: it ends before the frame table"},
        {tablesEnd - 1, "the file is shorter than its header says: it ends before the part table"},
    };
    for (const auto& c : cuts) {
        // Keeps only the first `cut` bytes: 1, 2 and 500 fall inside the header, 816 and 819 past
        // it but before the frame table ends.
        const Bytes bytes(built.bytes.begin(),
                          built.bytes.begin() + static_cast<std::ptrdiff_t>(c.cut));
        EXPECT_EQ(IOErrorCode(bytes), kReadEndedEarly) << "cut at " << c.cut;
        EXPECT_EQ(IOErrorText(bytes), c.text) << "cut at " << c.cut;
    }
    // A part table far larger than the file fails the same way, without trying
    // to allocate it.
    Bytes huge = MovieBuilder(SmallMovie()).PatchHeaderU16(vmd::kPartsPerFrame, 65535).Build();
    EXPECT_EQ(IOErrorCode(huge), kReadEndedEarly);
    EXPECT_NE(IOErrorText(huge).find("ends before the part table"), std::string::npos);
}

// An error of the operating system reads in its own words, never as a number.
TEST(LoadHeader, ReadErrorsOfTheSystemSayWhatHappenedInWords) {
    // With a location the text reads "read error in <where>: " and the system's message; with an
    // empty one, just "read error: "; kReadEndedEarly has its own wording.
    const struct {
        int code;
        const char* where;
        const char* text;
    } cases[] = {
        {EIO, "frame 3's data", "read error in frame 3's data: Input/output error"},
        {EINVAL, "", "read error: Invalid argument"},
        {kReadEndedEarly, "", "the file ends early"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(MovieIOError(c.code, c.where).what(), c.text) << c.code;
}

TEST(LoadHeader, WorkingBuffersAreBoundedByWhatTheFileCanUse) {
    // Header sizes far beyond the file: the frame data buffer holds the
    // largest video part of the tables, the unpack buffer what the picture
    // can use.
    MovieBuilder b;
    b.SetSize(16, 8);
    b.AddFrame({VideoPart({0, 0, 15, 7}, Bytes(1 + 16 * 8, 0x02))});
    // The second frame's video part is 4 pixels of one row, and it also carries a 3000-byte audio
    // part, larger than either video part.
    b.AddFrame({VideoPart({0, 0, 3, 0}, Bytes(1 + 4, 0x02)), AudioPart(1, Bytes(3000, 1))});
    // Both header sizes are set to their largest value, far beyond anything the file holds.
    b.SetFrameDataSize(0xFFFFFFFF).SetVideoBufferSize(0xFFFFFFFF);
    auto m = LoadMovie(b);
    ASSERT_TRUE(m.loaded) << m->LoadError();
    // The frame data buffer is sized by the 129-byte video part alone: the larger audio part does
    // not count.
    EXPECT_EQ(m->Allocated().frameData, 1 + 16 * 8 + vmd::kBufferSlack);
    // The unpack buffer follows the picture's 128 pixels through MaxUsefulMethodBytes, not the
    // header's huge field.
    EXPECT_EQ(m->Allocated().unpackBuffer, MaxUsefulMethodBytes(16 * 8) + vmd::kBufferSlack);

    // The picture limit: every display mode's surfaces stay small.
    for (const auto& [width, height, loads] :
         {std::tuple{2048, 2048, true}, std::tuple{8192, 8192, false},
          std::tuple{65535, 65, false}}) {
        // These movies have no frames. 65535 x 65 holds only a little more than 2048 x 2048
        // (4,259,775 pixels against 4,194,304), and is still refused.
        MovieBuilder picture;
        picture.SetSize(static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height));
        auto p = LoadMovie(picture);
        EXPECT_EQ(p.loaded, loads) << width << "x" << height << ": " << p->LoadError();
    }
}

TEST(LoadHeader, MovieWithoutFramesOrSound) {
    // With no frames and no sound, both tables stay unallocated, the ring is empty, and the sound
    // fields all read 0.
    MovieBuilder b;
    b.SetSize(32, 20);
    auto m = LoadMovie(b);
    ASSERT_TRUE(m.loaded) << m->LoadError();
    EXPECT_EQ(m->GetFrameCount(), 0);
    EXPECT_EQ(m->Allocated().frameTable, 0u);
    EXPECT_EQ(m->Allocated().partTable, 0u);
    EXPECT_TRUE(m->State().AudioRing.empty());
    EXPECT_EQ(m->GetChannels(), 0);
    EXPECT_EQ(m->GetBitsPerSample(), 0);
    EXPECT_EQ(m->GetSlotBytes(), 0);
    // One byte per pixel: 32 x 20 gives 640.
    EXPECT_EQ(m->State().FrameBuffer.size(), 32u * 20u);
    EXPECT_EQ(m->Facts().MovieWidth, 32);
    EXPECT_EQ(m->Facts().MovieHeight, 20);
}

TEST(LoadHeader, LoadsTheHeaderPalette) {
    Palette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(i % 64);
    auto m = LoadMovie(MovieBuilder(SmallMovie()).SetPalette(palette));
    ASSERT_TRUE(m.loaded);
    for (std::size_t i = 0; i < 256; ++i) {
        // The loader widens each three-byte header entry to four bytes, the fourth always zero.
        EXPECT_EQ(m->State().Palette.Entries[i * 4], palette[i * 3]);
        EXPECT_EQ(m->State().Palette.Entries[i * 4 + 1], palette[i * 3 + 1]);
        EXPECT_EQ(m->State().Palette.Entries[i * 4 + 2], palette[i * 3 + 2]);
        EXPECT_EQ(m->State().Palette.Entries[i * 4 + 3], 0);
    }
}

TEST(LoadHeader, SoundFormatsAndRingSizes) {
    struct Case {
        const char* name;
        SoundFormat sound;
        int bits, channels, slotBytes;
        bool stereo;
    };
    // Every case uses slices of 100 with 2 slots, so the expected slot sizes show the bytes per
    // slice sample of each layout.
    auto fmt = [](SoundLayout layout,
                  Stereo16Marking marking = Stereo16Marking::NegativeSliceSize) {
        SoundFormat f;
        f.layout = layout;
        f.sliceSize = 100;
        f.sliceCount = 2;
        f.stereo16 = marking;
        return f;
    };
    const std::vector<Case> cases = {
        {"mono 8", fmt(SoundLayout::Mono8), 8, 1, 100, false},
        {"mono 16", fmt(SoundLayout::Mono16), 16, 1, 200, false},
        {"interleaved 16", fmt(SoundLayout::Interleaved16), 16, 2, 200, false},
        {"stereo 8", fmt(SoundLayout::Stereo8), 8, 2, 200, true},
        {"stereo 16 by negative size", fmt(SoundLayout::Stereo16), 16, 2, 400, true},
        {"stereo 16 by both bits", fmt(SoundLayout::Stereo16, Stereo16Marking::InterleavedBit), 16,
         2, 400, true},
    };
    for (const auto& c : cases) {
        auto m = LoadMovie(MovieBuilder(SmallMovie()).SetSound(c.sound));
        ASSERT_TRUE(m.loaded) << c.name << ": " << m->LoadError();
        EXPECT_EQ(m->GetBitsPerSample(), c.bits) << c.name;
        EXPECT_EQ(m->GetChannels(), c.channels) << c.name;
        EXPECT_EQ(m->Facts().Sound.stereo, c.stereo) << c.name;
        EXPECT_EQ(m->GetSlotBytes(), c.slotBytes) << c.name;
        // The ring holds both slots, so its size is twice the slot size, e.g. 800 for stereo 16.
        EXPECT_EQ(m->State().AudioRing.size(), 2u * static_cast<std::size_t>(c.slotBytes))
            << c.name;
        EXPECT_EQ(m->HeaderU16(vmd::kSliceSize), 100) << c.name << ": the magnitude is stored";
        // Playback starts at slot 0.
        EXPECT_EQ(m->State().AudioSlot, 0);
    }
}

TEST(LoadHeader, SampleRate22222IsPlayedAt22050) {
    for (auto [stored, played] : {std::pair{22222, 22050}, {22050, 22050}, {11025, 11025}}) {
        SoundFormat f;
        f.layout = SoundLayout::Mono8;
        f.sampleRate = static_cast<std::uint16_t>(stored);
        f.sliceSize = 10;
        f.sliceCount = 2;
        auto m = LoadMovie(MovieBuilder(SmallMovie()).SetSound(f));
        ASSERT_TRUE(m.loaded);
        // Only 22222 is rewritten, and in the header field as well; other rates pass through
        // unchanged.
        EXPECT_EQ(m->GetSampleRate(), played);
        EXPECT_EQ(m->HeaderU16(vmd::kSampleRate), played);
    }
}

TEST(LoadHeader, RefusesHeadersThatCannotBePlayedSafely) {
    struct Case {
        const char* name;
        std::size_t field;
        std::uint16_t value;
        std::uint16_t soundFlags;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"no slices", vmd::kSliceCount, 0, 0, "no slices"},
        {"slice size 0", vmd::kSliceSize, 0, 0, "slice size of 0"},
        {"one slot, one spare", vmd::kSliceCount, 1, vmd::kSoundOneFewer, "slice count"},
        {"two slots, two spares", vmd::kSliceCount, 2,
         vmd::kSoundOneFewer | vmd::kSoundLeadingSlice, "slice count"},
        {"absurd ring", vmd::kSliceCount, 65535, vmd::kSoundStereo, "ring is too large"},
        {"absurd picture", vmd::kWidth, 65535, 0, "too large"},
    };
    // Each case starts from playable mono 16 sound, 30000 by 4, then overwrites the sound flags
    // and one field.
    for (const auto& c : cases) {
        SoundFormat f;
        f.layout = SoundLayout::Mono16;
        f.sliceSize = 30000;
        f.sliceCount = 4;
        MovieBuilder b = MovieBuilder(SmallMovie()).SetSound(f);
        b.PatchHeaderU16(vmd::kSoundFlags, c.soundFlags).PatchHeaderU16(c.field, c.value);
        // Both dimensions are set to 65535 so the picture case is refused for its size alone.
        if (c.field == vmd::kWidth)
            b.PatchHeaderU16(vmd::kHeight, 65535);
        auto m = LoadMovie(b);
        EXPECT_FALSE(m.loaded) << c.name;
        EXPECT_NE(m->LoadError().find(c.reason), std::string::npos)
            << c.name << ": " << m->LoadError();
        // An empty frame buffer shows that the refusal came before the picture was allocated.
        EXPECT_TRUE(m->State().FrameBuffer.empty()) << c.name << ": refused before allocating";
    }
}

} // namespace
} // namespace orvane
