// A drop-in keeps the original's parts byte for byte in every frame it does
// not change (a frame without a video part stays without one), grows by what
// its changes take rather than by re-coding the picture around them, and
// refuses, before writing anything, a movie past its size limit.
#include "DecodedMovie.h"
#include "DropIn.h"
#include "MovieWriter.h"
#include "TempFile.h"

#include "container/LittleEndian.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

namespace orvane::testing {
namespace {

constexpr int kSize = 64;

std::uint8_t Noise(std::uint32_t& state) {
    state = state * 1103515245u + 12345u;
    return static_cast<std::uint8_t>(state >> 24);
}

// Noise pictures: each frame has a new 24x24 block of it in the top left
// corner, but frames 10-12, which repeat frame 9.
std::vector<Picture> NoisePictures() {
    std::vector<Picture> pictures;
    Picture p(kSize, kSize);
    std::uint32_t state = 7;
    for (auto& px : p.pixels)
        px = Noise(state);
    for (int f = 0; f < 20; ++f) {
        for (int y = 0; f > 0 && (f < 10 || f > 12) && y < 24; ++y)
            for (int x = 0; x < 24; ++x)
                p.At(x, y) = Noise(state);
        pictures.push_back(p);
    }
    return pictures;
}

// The movie of those pictures, coded as the encoder does, with room in every
// frame for a part more than it has (PartsPerFrame 2), as some games' movies have.
Bytes NoiseMovie() {
    MovieWriter w;
    w.SetSize(kSize, kSize).SetPartsPerFrame(2);
    Picture shown(kSize, kSize);
    for (const Picture& p : NoisePictures()) {
        std::vector<Part> parts;
        if (const auto rect = ChangedRect(shown, p))
            parts.push_back(VideoPart(*rect, EncodeSmallest(p, *rect, shown).data));
        w.AddFrame(std::move(parts));
        shown = p;
    }
    return w.Build();
}

// Each frame's parts as stored: its part entries, each with its payload.
using StoredParts = std::vector<std::pair<std::array<std::uint8_t, 16>, Bytes>>;
std::vector<StoredParts> PartsOf(const Bytes& file) {
    const std::uint8_t* h = file.data() + 2;
    const std::size_t frames = LoadU16(h + vmd::kFrameCount);
    const std::size_t perFrame = LoadU16(h + vmd::kPartsPerFrame);
    const std::size_t table = LoadU32(h + vmd::kFrameTableOffset);
    std::vector<StoredParts> parts(frames);
    for (std::size_t f = 0; f < frames; ++f) {
        std::size_t at = LoadU32(file.data() + table + f * vmd::kFrameEntrySize + 2);
        for (std::size_t i = 0; i < perFrame; ++i) {
            const std::uint8_t* e = file.data() + table + frames * vmd::kFrameEntrySize +
                                    (f * perFrame + i) * vmd::kPartEntrySize;
            if (e[vmd::kPartType] == vmd::kPartEnd)
                break;
            std::array<std::uint8_t, 16> entry{};
            std::copy_n(e, entry.size(), entry.begin());
            const std::size_t size = LoadU32(e + vmd::kPartSize);
            parts[f].emplace_back(entry,
                                  Bytes(file.begin() + static_cast<std::ptrdiff_t>(at),
                                        file.begin() + static_cast<std::ptrdiff_t>(at + size)));
            at += size;
        }
    }
    return parts;
}

struct Made {
    Result<std::uint64_t> size;
    Bytes file;
    DropInStats stats;
};

Made DropIn(const TempFile& original, const ChangeFrame& change, std::uint64_t limit) {
    auto opened = OriginalFrames::Open(original.path());
    EXPECT_TRUE(opened);
    Made made{0, {}, {}};
    made.size = MakeDropIn(**opened, change, made.stats,
                           [&](const std::uint8_t* data, std::size_t n) {
                               made.file.insert(made.file.end(), data, data + n);
                               return true;
                           },
                           {{}, limit, "OUT.VMD"});
    return made;
}

// Frames 4-6 get a small box in the bottom right corner, different in each.
bool Box(std::size_t n, Picture& p, Palette&) {
    if (n < 4 || n > 6)
        return false;
    for (int y = kSize - 6; y < kSize; ++y)
        for (int x = kSize - 6; x < kSize; ++x)
            p.At(x, y) = static_cast<std::uint8_t>(n * 40 + static_cast<std::size_t>(x));
    return true;
}

TEST(DropInParts, UnchangedFramesKeepTheirPartsAndTheMovieGrowsByTheChangeOnly) {
    const std::vector<Picture> pictures = NoisePictures();
    const Bytes original = NoiseMovie();
    TempFile file(original, "ORIG.VMD");

    // Nothing changed: the original, byte for byte.
    const Made same = DropIn(file, nullptr, kMaxMovieBytes);
    ASSERT_TRUE(same.size) << same.size.Error().Message();
    EXPECT_EQ(same.file, original);

    const Made boxed = DropIn(file, Box, kMaxMovieBytes);
    ASSERT_TRUE(boxed.size) << boxed.size.Error().Message();
    EXPECT_EQ(*boxed.size, boxed.file.size());
    const auto before = PartsOf(original), after = PartsOf(boxed.file);
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t f = 0; f < before.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        if (f < 4 || f > 7) {
            EXPECT_EQ(after[f], before[f]);
            continue;
        }
        // Its own parts, then one over the box (on frame 7, to take it away).
        ASSERT_EQ(after[f].size(), before[f].size() + 1);
        EXPECT_TRUE(std::equal(before[f].begin(), before[f].end(), after[f].begin()));
    }
    EXPECT_TRUE(before[11].empty()) << "a frame that repeats the one before has no part";

    // It decodes to the pictures asked for.
    const DecodedMovie decoded = DecodeWholeMovie(boxed.file);
    for (std::size_t f = 0; f < pictures.size(); ++f) {
        Picture want = pictures[f];
        Palette ignored{};
        Box(f, want, ignored);
        ASSERT_EQ(decoded.frames[f], want.pixels) << "frame " << f;
    }
    // Four parts of the box's size: coding the frames anew around the box
    // would code the noise again.
    EXPECT_LT(boxed.file.size() - original.size(), 4u * (1 + 6 * (1 + 6)));
}

TEST(DropInParts, AMovieLargerThanTheLimitIsRefusedBeforeAnythingIsWritten) {
    const Bytes original = NoiseMovie();
    TempFile file(original, "ORIG.VMD");
    for (const auto& [limit, refused] :
         {std::pair{original.size(), false}, std::pair{original.size() - 1, true}}) {
        const Made made = DropIn(file, nullptr, limit);
        EXPECT_EQ(!made.size, refused);
        if (!refused)
            continue;
        EXPECT_EQ(made.size.Error().Message(), "OUT.VMD: the movie would pass " +
                                                   std::to_string(limit) +
                                                   " bytes at frame 19, the most it may take");
        EXPECT_TRUE(made.file.empty());
    }
}

} // namespace
} // namespace orvane::testing
