// The data-rate graph's columns: the sound, then each video part in its own
// method's colour, worked out without a window and then seen in the painted
// graph.
#include "DataRate.h"
#include "AudioEncoder.h"
#include "MovieBuilder.h"
#include "ShellFixture.h"
#include "VideoEncoder.h"
#include "container/TVMD.h"

#include <QImage>

#include <algorithm>

namespace orvane::shelltest {
namespace {

using namespace orvane::testing;

using DataRateTest = ShellTest;

// Frame 0: a method-1 part; frame 1: a packed method-3 part; frame 2: both,
// as a real movie has them (a method-1 part and a smaller method-3 one).
TEST_F(DataRateTest, EachVideoPartTakesItsOwnMethodsColour) {
    SoundFormat sound;
    sound.layout = SoundLayout::Mono8;
    sound.sliceSize = 4;
    sound.sliceCount = 2;
    const Bytes slice = EncodeRaw8Slice(Bytes{1, 2, 3, 4});
    Picture now(8, 4);
    for (std::size_t i = 0; i < now.pixels.size(); ++i)
        now.pixels[i] = static_cast<std::uint8_t>(1 + i % 5);
    const Rect top{0, 0, 7, 2};
    const Rect bottom{0, 3, 7, 3};
    const Part runs = VideoPart(top, EncodeVideo(VideoMethod::LineRuns, now, top));
    const Part subRuns = VideoPart(
        bottom, EncodeVideo(VideoMethod::LineRunsWithSubRuns, now, bottom, nullptr, LZMode::Plain));
    MovieBuilder b;
    b.SetSize(8, 4).SetSound(sound);
    b.AddFrame({AudioSlicePart(slice), runs});
    b.AddFrame({AudioSlicePart(slice), subRuns});
    b.AddFrame({AudioSlicePart(slice), runs, subRuns});
    const std::string path = WriteBytes("parts.vmd", b.Build());
    TVMD movie(path);
    ASSERT_TRUE(movie.LoadHeader()) << movie.LoadError();
    const std::vector<FrameBytes> frames = ReadFrameBytes(movie);
    ASSERT_EQ(frames.size(), 3u);

    const std::vector<RateSpan> one = FrameSpans(frames[0]);
    const std::vector<RateSpan> three = FrameSpans(frames[1]);
    const std::vector<RateSpan> both = FrameSpans(frames[2]);
    ASSERT_EQ(one.size(), 2u);
    ASSERT_EQ(three.size(), 2u);
    ASSERT_EQ(both.size(), 3u);
    const QColor soundColour = one[0].colour;
    const QColor blue = one[1].colour;
    const QColor orange = three[1].colour;
    EXPECT_GT(blue.blue(), blue.red()) << "method 1 is blue";
    EXPECT_GT(orange.red(), orange.blue()) << "method 3 is orange";

    const std::uint32_t s = static_cast<std::uint32_t>(slice.size());
    const std::uint32_t r = static_cast<std::uint32_t>(runs.payload.size());
    const std::uint32_t u = static_cast<std::uint32_t>(subRuns.payload.size());
    struct Span {
        std::uint32_t from, to;
        QColor colour;
        bool sound;
    };
    const Span want[] = {
        {0, s, soundColour, true}, {s, s + r, blue, false}, {s + r, s + r + u, orange, false}};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE("span " + std::to_string(i));
        EXPECT_EQ(both[i].from, want[i].from);
        EXPECT_EQ(both[i].to, want[i].to);
        EXPECT_EQ(both[i].colour, want[i].colour);
        EXPECT_EQ(both[i].sound, want[i].sound);
    }

    // Painted, the frames filling the height (a frame rate so high that the
    // drive's line stays at the bottom): the last column is frame 2's and
    // shows both parts' colours, the first is frame 0's.
    DataRateGraph graph;
    graph.resize(graph.minimumSize());
    graph.SetFrames(frames, 1e6);
    ASSERT_EQ(graph.FrameAtX(56), 0);
    const int last = graph.width() - 7;
    ASSERT_EQ(graph.FrameAtX(last), 2);
    const QImage shown = graph.grab().toImage();
    auto columnHas = [&](int x, const QColor& colour) {
        for (int y = 0; y < shown.height(); ++y)
            if (shown.pixelColor(x, y) == colour)
                return true;
        return false;
    };
    EXPECT_TRUE(columnHas(last, blue));
    EXPECT_TRUE(columnHas(last, orange));
    EXPECT_TRUE(columnHas(last, soundColour));
    EXPECT_FALSE(columnHas(56, orange)) << "frame 0 has no method-3 part";
}

} // namespace
} // namespace orvane::shelltest
