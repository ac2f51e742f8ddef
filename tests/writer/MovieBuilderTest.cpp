// Movies from the builder load in the player as they were described, and its
// patches and cuts break them where asked.
#include "MovieBuilder.h"
#include "DecodedMovie.h"
#include "TempFile.h"
#include "container/MovieErrors.h"
#include "container/TVMD.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace orvane::testing {
namespace {

// Reads a little-endian 16-bit value at an absolute file offset, low byte first; for example the
// bytes 0x2D, 0x03 give 0x032D, which is 813.
std::uint16_t FileU16(const Bytes& f, std::size_t offset) {
    return static_cast<std::uint16_t>(f[offset] | f[offset + 1] << 8);
}
// Builds the 32-bit value from two 16-bit halves, with the lower half at the lower offset; for
// example the bytes 01 02 03 04 give 0x04030201.
std::uint32_t FileU32(const Bytes& f, std::size_t offset) {
    return static_cast<std::uint32_t>(FileU16(f, offset)) |
           static_cast<std::uint32_t>(FileU16(f, offset + 2)) << 16;
}
// The vmd field offsets count from two bytes into the file, past the field at offset 0 that the
// patch test below sets as the header size, so 2 is added before reading.
std::uint16_t HeaderU16(const Bytes& f, std::size_t headerOffset) {
    return FileU16(f, headerOffset + 2);
}
std::uint32_t HeaderU32(const Bytes& f, std::size_t headerOffset) {
    return FileU32(f, headerOffset + 2);
}

// Pixels cycle through base, base+1, ... base+6 with period 7, wrapping in a byte, so pictures
// made with different bases can be told apart pixel by pixel.
Picture Filled(int w, int h, std::uint8_t base) {
    Picture p(w, h);
    for (std::size_t i = 0; i < p.pixels.size(); ++i)
        p.pixels[i] = static_cast<std::uint8_t>(base + i % 7);
    return p;
}

// A null palette gives a part that carries no palette.
Part RawVideo(const Picture& p, const Rect& r, const Palette* palette = nullptr) {
    return VideoPart(r, EncodeVideo(VideoMethod::Raw, p, r), palette);
}

// Each case gives the raw slice-size and sound-flag fields the builder must write, and what the
// player's header loader reports back. 0xFF9C is -100 as a 16-bit two's-complement value. Slot
// bytes follow from size, bits and channels: 100 × 2 bytes × 2 channels = 400 for stereo 16, yet
// interleaved 16, also two channels, gives 200. The extra flags land in the sound-flags field as
// 0x0009 beside the layout bits.
TEST(MovieBuilder, SoundHeadersGiveTheLayoutTheyName) {
    const struct {
        std::string name;
        SoundFormat sound;
        std::uint16_t rawSliceSize, soundFlags;
        int bits, channels, slotBytes;
    } cases[] = {
        {"mono 8", {SoundLayout::Mono8, 22050, 100, 2, 0, {}}, 100, 0x0000, 8, 1, 100},
        {"mono 16", {SoundLayout::Mono16, 22050, 100, 2, 0, {}}, 0xFF9C, 0x0000, 16, 1, 200},
        {"stereo 8", {SoundLayout::Stereo8, 22050, 100, 2, 0, {}}, 100, 0x0200, 8, 2, 200},
        {"stereo 16, negative size",
         {SoundLayout::Stereo16, 22050, 100, 2, 0, Stereo16Marking::NegativeSliceSize},
         0xFF9C,
         0x0200,
         16,
         2,
         400},
        {"stereo 16, 0x8000 bit",
         {SoundLayout::Stereo16, 22050, 100, 2, 0, Stereo16Marking::InterleavedBit},
         100,
         0x8200,
         16,
         2,
         400},
        {"stereo 16, both",
         {SoundLayout::Stereo16, 22050, 100, 2, 0, Stereo16Marking::Both},
         0xFF9C,
         0x8200,
         16,
         2,
         400},
        {"interleaved 16",
         {SoundLayout::Interleaved16, 22050, 100, 2, 0, {}},
         100,
         0x8000,
         16,
         2,
         200},
        {"extra flags",
         {SoundLayout::Mono8, 22050, 100, 4, vmd::kSoundLeadingSlice | vmd::kSoundOneFewer, {}},
         100,
         0x0009,
         8,
         1,
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MovieBuilder builder;
        // One empty frame is enough, since only the header is checked.
        builder.SetSize(8, 8).SetSound(c.sound).AddFrame({});
        const Bytes file = builder.Build();
        // A sound format with no other feature leaves only the sound bit in the flags field.
        EXPECT_EQ(HeaderU16(file, vmd::kFlags), vmd::kFlagHasSound);
        EXPECT_EQ(HeaderU16(file, vmd::kSliceSize), c.rawSliceSize);
        EXPECT_EQ(HeaderU16(file, vmd::kSoundFlags), c.soundFlags);
        // TVMD opens a path, so the built bytes go to a temporary file first.
        TempFile temp(file);
        TVMD movie(temp.path());
        ASSERT_TRUE(movie.LoadHeader()) << movie.LoadError();
        EXPECT_EQ(movie.GetBitsPerSample(), c.bits);
        EXPECT_EQ(movie.GetChannels(), c.channels);
        EXPECT_EQ(movie.GetSlotBytes(), c.slotBytes);
        EXPECT_EQ(movie.GetSliceCount(), c.sound.sliceCount);
    }
    // 22222 is written as it is; the player hears it as 22050.
    MovieBuilder odd;
    odd.SetSize(8, 8).SetSound({SoundLayout::Mono8, 22222, 10, 2, 0, {}});
    const Bytes file = odd.Build();
    EXPECT_EQ(HeaderU16(file, vmd::kSampleRate), 22222);
    EXPECT_EQ(DecodeWholeMovie(file).sampleRate, 22050);
}

// Header totals that are not set by hand are derived from the frames given.
TEST(MovieBuilder, WorksOutSizesAndCountsFromTheFrames) {
    const Picture pic = Filled(40, 30, 3);
    const Rect whole = Rect::Whole(pic);
    const Palette palette{};
    const Bytes packed = EncodeVideo(VideoMethod::Raw, pic, whole, nullptr, LZMode::Extended);
    MovieBuilder builder;
    builder.SetSize(40, 30);
    builder.AddFrame({RawVideo(pic, whole, &palette)});                         // 770 + 1 + 1200
    builder.AddFrame({SilentSlicePart(), VideoPart(whole, packed), EndPart()}); // unpacks to 1200
    builder.AddFrame({});
    const BuiltMovie built = builder.BuildWithLayout();
    const Bytes& f = built.bytes;
    // The empty third frame still counts. PartsPerFrame is 3, the most parts any frame has, which
    // is frame 1's three.
    EXPECT_EQ(HeaderU16(f, vmd::kFrameCount), 3);
    EXPECT_EQ(HeaderU16(f, vmd::kPartsPerFrame), 3);
    // FrameDataSize equals frame 0's payload total of 1971 bytes, and VideoBufferSize the 40 × 30
    // = 1200 unpacked pixels, even though frame 1's video is packed.
    EXPECT_EQ(HeaderU32(f, vmd::kFrameDataSize), 770u + 1 + 1200);
    EXPECT_EQ(HeaderU32(f, vmd::kVideoBufferSize), 1200u);
    // By default the frame table follows the header directly, and the part table follows the three
    // frame entries.
    EXPECT_EQ(HeaderU32(f, vmd::kFrameTableOffset), vmd::kFileHeaderBytes);
    EXPECT_EQ(built.layout.partTableOffset, vmd::kFileHeaderBytes + 3 * vmd::kFrameEntrySize);
    // Frame entries point at the first payload of their frame; padding entries are Type 0.
    for (std::size_t n = 0; n < 3; ++n)
        EXPECT_EQ(FileU32(f, built.layout.frameTableOffset + n * 6 + 2),
                  built.layout.framePositions[n]);
    // The silent slice has no bytes: frame 1 starts with the packed part's method byte.
    EXPECT_EQ(f[built.layout.framePositions[1]], 0x82);
    // Frame 0 has one part, yet its second entry in the part table is an end part: each frame's
    // entries take PartsPerFrame slots.
    const std::size_t frame0Part1 = built.layout.partTableOffset + 1 * vmd::kPartEntrySize;
    EXPECT_EQ(f[frame0Part1 + vmd::kPartType], vmd::kPartEnd);
    // The last frame has no payload and the tables come before the payloads, so the file ends
    // where frame 2 would start.
    EXPECT_EQ(f.size(), built.layout.framePositions[2]);

    // The copy keeps the frames. These setters replace the derived header values with numbers that
    // need not match the frames.
    MovieBuilder overridden = builder;
    overridden.SetFrameDataSize(5000).SetVideoBufferSize(7000).SetPartsPerFrame(5);
    const Bytes g = overridden.Build();
    EXPECT_EQ(HeaderU32(g, vmd::kFrameDataSize), 5000u);
    EXPECT_EQ(HeaderU32(g, vmd::kVideoBufferSize), 7000u);
    EXPECT_EQ(HeaderU16(g, vmd::kPartsPerFrame), 5);
}

TEST(MovieBuilder, FrameTableBeforeOrAfterThePayloadsDecodesTheSame) {
    const Picture a = Filled(16, 10, 1), b = Filled(16, 10, 50);
    Palette second{};
    second.fill(33);
    std::vector<DecodedMovie> decoded;
    for (FrameTablePlacement placement :
         {FrameTablePlacement::AfterHeader, FrameTablePlacement::AtEnd}) {
        MovieBuilder builder;
        builder.SetSize(16, 10).SetFrameTablePlacement(placement);
        builder.AddFrame({RawVideo(a, Rect::Whole(a))});
        builder.AddFrame({OtherPart(3, Bytes(37, 0xAB)), StayInPlacePart(999),
                          RawVideo(b, {2, 3, 9, 6}), VideoPart({}, {}, &second)});
        const BuiltMovie built = builder.BuildWithLayout();
        if (placement == FrameTablePlacement::AtEnd) {
            // With the table at the end, the file ends after 2 frame entries of 6 bytes and 2 × 4
            // part entries of 16 bytes: offset + 12 + 128.
            EXPECT_EQ(built.layout.frameTableOffset + 2 * 6 + 2 * 4 * 16, built.bytes.size());
        }
        decoded.push_back(DecodeWholeMovie(built.bytes));
    }
    // Rect {2, 3, 9, 6} has inclusive bounds, x 2..9 and y 3..6. The other part and the
    // stay-in-place part leave the picture alone, so frame 1 is frame 0 with b copied into that
    // rect.
    Bytes expected = a.pixels;
    for (int y = 3; y <= 6; ++y)
        for (int x = 2; x <= 9; ++x)
            expected[static_cast<std::size_t>(y * 16 + x)] = b.At(x, y);
    for (const DecodedMovie& d : decoded) {
        EXPECT_EQ(d.frames[0], a.pixels);
        EXPECT_EQ(d.frames[1], expected);
        EXPECT_EQ(d.palettes[1], second);
    }
}

TEST(MovieBuilder, EndPartStopsTheFrame) {
    const Picture a = Filled(8, 8, 9);
    MovieBuilder builder;
    // The end part comes first, so the video part after it is never drawn.
    builder.SetSize(8, 8).AddFrame({EndPart(), RawVideo(a, Rect::Whole(a))});
    EXPECT_EQ(DecodeWholeMovie(builder.Build()).frames[0], Bytes(64, 0));
}

TEST(MovieBuilder, InitialAudioPartFillsTheRingAsItsMaskAndFlagsSay) {
    // 4 slots, a leading slice and one slot fewer: two masked slices, the
    // second silent. The leading slice lands in slot 0 and is overwritten.
    MovieBuilder builder;
    builder.SetSize(4, 4).SetSound(
        {SoundLayout::Mono8, 8000, 3, 4, vmd::kSoundLeadingSlice | vmd::kSoundOneFewer, {}});
    // Bit 1 of the mask marks the second masked slice as silent.
    builder.AddFrame({InitialAudioPart(0b10, {{1, 1, 1}, {2, 2, 2}})});
    builder.AddFrame({AudioSlicePart({3, 3, 3})});
    const DecodedMovie d = DecodeWholeMovie(builder.Build());
    ASSERT_EQ(d.handovers.size(), 4u);
    EXPECT_EQ(d.handovers[0].bytes, (Bytes{1, 1, 1}));
    EXPECT_EQ(d.handovers[3].slot, 2);
    // The silent slot holds 0x80, the unsigned 8-bit midpoint. Slot 3 is never handed a slice and
    // stays 0.
    EXPECT_EQ(d.ring, (Bytes{2, 2, 2, 0x80, 0x80, 0x80, 3, 3, 3, 0, 0, 0}));
}

TEST(MovieBuilder, PatchesAndCutsMakeBrokenFiles) {
    const Picture a = Filled(8, 8, 9);
    MovieBuilder base;
    base.SetSize(8, 8)
        .AddFrame({RawVideo(a, Rect::Whole(a))})
        .AddFrame({RawVideo(a, {0, 0, 3, 3})});

    // A header that fails to load returns false, while a read that runs out of bytes throws
    // MovieIOError, as the cut file shows.
    auto load = [](const Bytes& file) {
        TempFile temp(file);
        TVMD movie(temp.path());
        return movie.LoadHeader();
    };
    // These two bytes make the header size field 813.
    EXPECT_FALSE(
        load(MovieBuilder(base).PatchFileBytes(0, {0x2D, 0x03}).Build())); // HeaderSize 813

    try {
        load(MovieBuilder(base).TruncateAt(500).Build());
        ADD_FAILURE() << "a file cut inside its header loaded";
    } catch (const MovieIOError& e) {
        EXPECT_EQ(e.Code(), kReadEndedEarly);
    }

    // The patches are applied to the built bytes after the layout is worked out, so they overwrite
    // fields the builder derived, and the checks below read them back at the laid-out offsets.
    const BuiltMovie built = MovieBuilder(base)
                                 .PatchHeaderU16(vmd::kWidth, 300)
                                 .SetFramePosition(1, 12345)
                                 .PatchPartU32(1, 0, vmd::kPartSize, 0xFFFFFFFF)
                                 .PatchPartU8(0, 0, vmd::kPartType, 7)
                                 .BuildWithLayout();
    const Bytes& f = built.bytes;
    EXPECT_EQ(HeaderU16(f, vmd::kWidth), 300);
    // Frame 1's entry starts 6 bytes into the table.
    EXPECT_EQ(FileU32(f, built.layout.frameTableOffset + 6 + vmd::kFramePosition), 12345u);
    const std::size_t entry1 = built.layout.partTableOffset + vmd::kPartEntrySize;
    EXPECT_EQ(FileU32(f, entry1 + vmd::kPartSize), 0xFFFFFFFFu);
    EXPECT_EQ(f[built.layout.partTableOffset + vmd::kPartType], 7);
    // A cut past the header gives exactly the bytes asked for.
    EXPECT_EQ(MovieBuilder(base).TruncateAt(900).Build().size(), 900u);

    // Two bytes written at the last offset would run one past the end, and Build throws instead of
    // growing the file.
    EXPECT_THROW(MovieBuilder(base).PatchFileBytes(f.size() - 1, {1, 2}).Build(),
                 std::out_of_range);
}

} // namespace
} // namespace orvane::testing
