// The movie writer never writes a field that wraps: a movie past its size
// limit is refused, naming the first frame that does not fit, before a byte
// reaches the sink. Payloads stored elsewhere are read back while writing and
// give the same file as held ones; a kept header keeps all but what the
// frames decide.
#include "DecodedMovie.h"
#include "MovieEncoder.h"
#include "MovieWriter.h"

#include "container/LittleEndian.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace orvane::testing {
namespace {

// Frame f of an 8x8 movie: its first 2(f + 1) lines, raw.
Part FramePart(std::size_t f) {
    Bytes data(1 + 16 * (f + 1), static_cast<std::uint8_t>(f + 1));
    data[0] = static_cast<std::uint8_t>(VideoMethod::Raw);
    return VideoPart({0, 0, 7, static_cast<std::uint16_t>((f + 1) * 2 - 1)}, data);
}

MovieWriter FourFrames(std::size_t frames = 4,
                       FrameTablePlacement placement = FrameTablePlacement::AfterHeader) {
    MovieWriter w;
    w.SetSize(8, 8).SetFrameTablePlacement(placement);
    for (std::size_t f = 0; f < frames; ++f)
        w.AddFrame({FramePart(f)});
    return w;
}

TEST(MovieWriterLimit, AMovieLargerThanItsLimitIsRefusedAtTheFirstFrameThatPassesIt) {
    for (const auto placement : {FrameTablePlacement::AfterHeader, FrameTablePlacement::AtEnd}) {
        const std::uint64_t whole = FourFrames(4, placement).FileSize();
        ASSERT_EQ(FourFrames(4, placement).Build().size(), whole);
        // A limit of the size of the movie's first k frames: frame k is the
        // first that does not fit (k = 4: the whole movie fits exactly).
        for (std::size_t k = 1; k <= 4; ++k) {
            SCOPED_TRACE("limit of " + std::to_string(k) + " frames");
            const std::uint64_t limit = FourFrames(k, placement).FileSize();
            MovieWriter w;
            w.SetSize(8, 8).SetFrameTablePlacement(placement).SetSizeLimit(limit);
            std::size_t passedAt = 4;
            for (std::size_t f = 0; f < 4; ++f) {
                w.AddFrame({FramePart(f)});
                if (w.PastLimit() && passedAt == 4)
                    passedAt = f;
            }
            std::size_t handed = 0;
            const auto written = w.WriteTo([&](const std::uint8_t*, std::size_t n) {
                handed += n;
                return true;
            });
            if (k == 4) {
                EXPECT_TRUE(written);
                EXPECT_EQ(handed, whole);
                continue;
            }
            EXPECT_EQ(passedAt, k);
            ASSERT_FALSE(written);
            EXPECT_EQ(written.Error().Message(), "the movie would pass " + std::to_string(limit) +
                                                     " bytes at frame " + std::to_string(k) +
                                                     ", the most it may take");
            EXPECT_EQ(handed, 0u);
            EXPECT_THROW((void)w.Build(), std::length_error);
        }
    }
}

TEST(MovieWriterLimit, PositionsPast32BitsAreRefusedWithoutWritingThem) {
    // A payload left elsewhere claims its size without holding it: 4 GiB of
    // movie is described, and refused, in a few bytes.
    MovieWriter w;
    w.SetSize(8, 8);
    Part big = VideoPart({0, 0, 7, 7}, {});
    big.stored = StoredPayload{0, 0x80000000u}; // 2 GiB
    w.AddFrame({big});
    EXPECT_FALSE(w.PastLimit());
    w.AddFrame({big});
    EXPECT_TRUE(w.PastLimit());
    w.AddFrame({big});
    bool handed = false;
    const auto written = w.WriteTo([&](const std::uint8_t*, std::size_t) { return handed = true; });
    ASSERT_FALSE(written);
    EXPECT_EQ(written.Error().Message(),
              "the movie would pass 4 GiB at frame 1, the largest a movie file can address");
    EXPECT_FALSE(handed);
}

TEST(MovieWriterLimit, StoredPayloadsAndAKeptHeaderGiveTheFileOfHeldOnes) {
    const Bytes held = FourFrames().Build();
    // The same parts, their payloads left in `held` where the first file put them.
    const std::uint32_t tables = LoadU32(held.data() + 2 + vmd::kFrameTableOffset);
    MovieWriter stored;
    stored.SetSize(8, 8);
    for (std::size_t f = 0; f < 4; ++f) {
        const std::uint32_t at =
            LoadU32(held.data() + tables + f * vmd::kFrameEntrySize + vmd::kFramePosition);
        Part p = FramePart(f);
        p.stored = StoredPayload{at, static_cast<std::uint32_t>(p.payload.size())};
        p.payload.clear();
        stored.AddFrame({p});
    }
    int reads = 0;
    stored.SetPayloadReader([&](const StoredPayload& s, Bytes& into) -> Result<> {
        if (++reads == 3)
            return Failure("ORIG.VMD: cannot be read");
        into.assign(held.begin() + static_cast<std::ptrdiff_t>(s.offset),
                    held.begin() + static_cast<std::ptrdiff_t>(s.offset + s.size));
        return {};
    });
    // A failed read stops the writing with its reason.
    const auto failed = stored.WriteTo([](const std::uint8_t*, std::size_t) { return true; });
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.Error().Message(), "ORIG.VMD: cannot be read");
    reads = 10;
    EXPECT_EQ(stored.Build(), held);

    // A kept header: everything but FrameCount, PartsPerFrame and the frame
    // table's offset is the stored one; the buffer sizes never shrink.
    std::array<std::uint8_t, 814> header{};
    std::copy_n(held.begin() + 2, header.size(), header.begin());
    PutU16(&header[vmd::kOriginX], 123);
    header[vmd::kPaletteData + 5] = 42;
    PutU32(&header[vmd::kVideoBufferSize], 99999);
    PutU32(&header[vmd::kFrameDataSize], 1); // smaller than the parts need
    PutU16(&header[vmd::kFrameCount], 7);
    PutU16(&header[vmd::kPartsPerFrame], 9);
    stored.KeepHeader(header);
    const Bytes kept = stored.Build();
    const auto field16 = [&](std::size_t at) { return LoadU16(kept.data() + 2 + at); };
    const auto field32 = [&](std::size_t at) { return LoadU32(kept.data() + 2 + at); };
    EXPECT_EQ(field16(vmd::kOriginX), 123);
    EXPECT_EQ(kept[2 + vmd::kPaletteData + 5], 42);
    EXPECT_EQ(field32(vmd::kVideoBufferSize), 99999u);
    EXPECT_EQ(field32(vmd::kFrameDataSize), LoadU32(held.data() + 2 + vmd::kFrameDataSize));
    EXPECT_EQ(field16(vmd::kFrameCount), 4);
    EXPECT_EQ(field16(vmd::kPartsPerFrame), 1);
    EXPECT_EQ(field32(vmd::kFrameTableOffset), tables);
    EXPECT_EQ(DecodeWholeMovie(kept).frames, DecodeWholeMovie(held).frames);
}

TEST(MovieWriterLimit, TheEncoderStopsAtTheFrameThatPassesTheLimit) {
    MovieInput in;
    in.width = in.height = 32;
    std::uint32_t noise = 1;
    for (int f = 0; f < 10; ++f) {
        Picture p(32, 32);
        for (auto& px : p.pixels) {
            noise = noise * 1103515245u + 12345u;
            px = static_cast<std::uint8_t>(noise >> 24);
        }
        in.pictures.push_back(p);
        in.palettes.push_back(Palette{});
    }
    const std::size_t whole = EncodeMovie(in).file.size();
    EncodeSettings settings;
    settings.sizeLimit = whole / 2;
    std::size_t framesCoded = 0;
    settings.progress = [&](std::size_t done, std::size_t) { framesCoded = done; };
    bool handed = false;
    EncodedMovie out;
    const auto written = EncodeMovieTo(
        in, settings, [&](const std::uint8_t*, std::size_t) { return handed = true; }, out);
    ASSERT_FALSE(written);
    EXPECT_NE(written.Error().Message().find("the movie would pass " + std::to_string(whole / 2) +
                                             " bytes at frame "),
              std::string::npos);
    EXPECT_FALSE(handed);
    EXPECT_GE(framesCoded, 3u);
    EXPECT_LE(framesCoded, 6u);
    EXPECT_THROW((void)EncodeMovie(in, settings), std::length_error);
}

} // namespace
} // namespace orvane::testing
