// The frame walk that describes a movie without decoding it moves through
// each frame exactly as the frame reader does: the same bytes for every part,
// the same first method byte, on well-formed movies of every sound layout and
// on movies whose tables say other things than what the reader reads.
#include "MovieFixture.h"
#include "VariedMovies.h"

#include "AudioEncoder.h"
#include "VideoEncoder.h"
#include "container/FrameBytes.h"
#include "container/LittleEndian.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

#include <functional>

namespace orvane {
namespace {

using namespace orvane::testing;

// What the frame reader itself read of every frame, from its part hook.
std::vector<FrameBytes> WhatTheReaderRead(TVMD& movie) {
    std::vector<FrameBytes> frames(static_cast<std::size_t>(movie.GetFrameCount()));
    movie.OnPart = [&](std::int32_t n, const PartRead& part) {
        FrameBytes& f = frames[static_cast<std::size_t>(n)];
        const std::uint8_t type = part.entry[vmd::kPartType];
        if (type == vmd::kPartAudio)
            f.sound += static_cast<std::uint32_t>(part.bytes);
        if (type != vmd::kPartVideo)
            return;
        f.palette = f.palette || part.palette;
        if (f.video == 0 && part.headBytes > 0) {
            f.method = part.head[0] & 0x7F;
            f.packed = (part.head[0] & 0x80) != 0;
        }
        f.video += LoadU32(part.entry + vmd::kPartSize);
    };
    for (std::int32_t n = 0; n < movie.GetFrameCount(); ++n)
        movie.DecodeFrame(n);
    return frames;
}

void ExpectSameWalk(const Bytes& bytes, const std::string& name) {
    LoadedMovie m = LoadMovie(bytes);
    ASSERT_TRUE(m.loaded) << name;
    const std::vector<FrameBytes> walked = ReadFrameBytes(*m.movie);
    const std::vector<FrameBytes> read = WhatTheReaderRead(*m.movie);
    ASSERT_EQ(walked.size(), read.size()) << name;
    for (std::size_t n = 0; n < read.size(); ++n) {
        EXPECT_EQ(walked[n].sound, read[n].sound) << name << ", frame " << n;
        EXPECT_EQ(walked[n].video, read[n].video) << name << ", frame " << n;
        EXPECT_EQ(walked[n].method, read[n].method) << name << ", frame " << n;
        EXPECT_EQ(walked[n].packed, read[n].packed) << name << ", frame " << n;
        EXPECT_EQ(walked[n].palette, read[n].palette) << name << ", frame " << n;
    }
}

TEST(FrameBytes, WalkEveryFrameAsTheReaderDoesInMoviesOfEveryShape) {
    for (const NamedMovie& movie : VariedMovies())
        ExpectSameWalk(movie.bytes, movie.name);
}

TEST(FrameBytes, FollowTheReaderWhereThePartTableSaysOtherwise) {
    SoundFormat sound;
    sound.layout = SoundLayout::Mono16;
    sound.sliceSize = 4;
    sound.sliceCount = 3;
    Picture p(4, 2);
    const Rect whole = Rect::Whole(p);
    const std::vector<std::int16_t> samples{100, -200, 300, -400};
    const Bytes slice = EncodeMono16Slice(samples);
    auto build = [&](bool withSound, const std::function<void(MovieBuilder&)>& damage) {
        MovieBuilder b;
        b.SetSize(4, 2);
        if (withSound)
            b.SetSound(sound);
        b.AddFrame({InitialAudioPart(0b010, {slice, slice}),
                    VideoPart(whole, EncodeVideo(VideoMethod::Raw, p, whole))});
        for (int f = 1; f < 4; ++f)
            b.AddFrame(
                {AudioSlicePart(slice), VideoPart(whole, EncodeVideo(VideoMethod::Raw, p, whole))});
        damage(b);
        return b.Build();
    };
    const struct {
        const char* name;
        bool withSound;
        std::function<void(MovieBuilder&)> damage;
    } cases[] = {
        {"well formed", true, [](MovieBuilder&) {}},
        {"audio parts with a meaningless size", true,
         [](MovieBuilder& b) {
             for (std::size_t f = 0; f < 4; ++f)
                 b.PatchPartU32(f, 0, vmd::kPartSize, 0x00FFFFFFu);
         }},
        {"audio parts of size 0", true,
         [](MovieBuilder& b) {
             for (std::size_t f = 0; f < 4; ++f)
                 b.PatchPartU32(f, 0, vmd::kPartSize, 0);
         }},
        {"audio parts in a movie without sound", false, [](MovieBuilder&) {}},
        {"a video part of size 0", true,
         [](MovieBuilder& b) { b.PatchPartU32(2, 1, vmd::kPartSize, 0); }},
    };
    for (const auto& c : cases)
        ExpectSameWalk(build(c.withSound, c.damage), c.name);
}

} // namespace
} // namespace orvane
