// The frame walk that describes a movie without decoding it moves through
// each frame exactly as the frame reader does: the same bytes for every part,
// the same method byte for every video part, on well-formed movies of every sound layout and
// on movies whose tables say other things than what the reader reads.
#include "MisleadingMovies.h"
#include "MovieFixture.h"
#include "VariedMovies.h"

#include "container/FrameBytes.h"
#include "container/LittleEndian.h"
#include "container/VmdLayout.h"

#include <gtest/gtest.h>

namespace orvane {
namespace {

using namespace orvane::testing;

// What the frame reader itself read of every frame, from its part hook.
std::vector<FrameBytes> WhatTheReaderRead(TVMD& movie) {
    std::vector<FrameBytes> frames(static_cast<std::size_t>(movie.GetFrameCount()));
    DecodeListener listener;
    listener.OnPart = [&](std::int32_t n, const PartRead& part) {
        FrameBytes& f = frames[static_cast<std::size_t>(n)];
        const std::uint8_t type = part.entry[vmd::kPartType];
        if (type == vmd::kPartAudio)
            f.sound += static_cast<std::uint32_t>(part.bytes);
        if (type != vmd::kPartVideo)
            return;
        f.palette = f.palette || part.palette;
        VideoPartBytes& video = f.videoParts.emplace_back();
        video.size = LoadU32(part.entry + vmd::kPartSize);
        if (part.headBytes > 0) {
            video.method = part.head[0] & 0x7F;
            video.packed = (part.head[0] & 0x80) != 0;
        }
        f.video += video.size;
    };
    for (std::int32_t n = 0; n < movie.GetFrameCount(); ++n)
        movie.DecodeFrame(n, listener);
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
        EXPECT_EQ(walked[n].palette, read[n].palette) << name << ", frame " << n;
        ASSERT_EQ(walked[n].videoParts.size(), read[n].videoParts.size())
            << name << ", frame " << n;
        for (std::size_t p = 0; p < read[n].videoParts.size(); ++p) {
            const VideoPartBytes& w = walked[n].videoParts[p];
            const VideoPartBytes& r = read[n].videoParts[p];
            EXPECT_EQ(w.size, r.size) << name << ", frame " << n << ", video part " << p;
            EXPECT_EQ(w.method, r.method) << name << ", frame " << n << ", video part " << p;
            EXPECT_EQ(w.packed, r.packed) << name << ", frame " << n << ", video part " << p;
        }
    }
}

TEST(FrameBytes, WalkEveryFrameAsTheReaderDoesInMoviesOfEveryShape) {
    for (const NamedMovie& movie : VariedMovies())
        ExpectSameWalk(movie.bytes, movie.name);
}

TEST(FrameBytes, FollowTheReaderWhereThePartTableSaysOtherwise) {
    for (const MisleadingMovie& movie : MisleadingMovies()) {
        ExpectSameWalk(movie.bytes, movie.name);
        LoadedMovie m = LoadMovie(movie.bytes);
        std::vector<std::string> methods;
        for (const FrameBytes& f : ReadFrameBytes(*m.movie))
            for (const VideoPartBytes& part : f.videoParts)
                methods.push_back(part.method == 0 ? "null" : std::to_string(part.method));
        EXPECT_EQ(methods, movie.methods) << movie.name;
    }
}

} // namespace
} // namespace orvane
