// Seeking in the playback thread against the fake device: the frame sought is
// shown at once (also while paused, without a finished buffer and without
// sound), the device is reset and given exactly the sound of the seek, and
// playback goes on from there.
#include "PlaybackFixture.h"

#include "container/MovieInfo.h"
#include "container/MovieTiming.h"
#include "seek/RandomAccess.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using Clock = std::chrono::steady_clock;

EngineMovieSpec SeekMovie() {
    EngineMovieSpec spec;
    spec.frames = 12;
    spec.sound = SoundLayout::Mono16;
    spec.sliceCount = 4;
    return spec;
}

// What a seek to n hands the device, slot by slot, copied as handed over.
std::vector<std::vector<std::uint8_t>> SeekSound(const std::string& path, std::int32_t n) {
    TVMD movie(path);
    EXPECT_TRUE(movie.LoadHeader());
    std::vector<std::vector<std::uint8_t>> blocks;
    DecodeListener listener;
    listener.OnAudioSlice = [&](std::int32_t, std::int32_t bytes, const std::uint8_t* data) {
        blocks.emplace_back(data, data + bytes);
    };
    SeekTo(movie, nullptr, n, listener);
    return blocks;
}

class SeekPlaybackTest : public PlaybackTest {
  protected:
    bool WaitShown(std::int32_t frame) {
        return WaitUntil([&] { return player.ShownFrame.load() == frame; }) && WaitUntil([&] {
                   return window.LastSurface().pixels == EngineMovieFrame(spec, frame);
               });
    }
    std::size_t Resets() const {
        const auto events = log.Events();
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.rfind("device reset", 0) == 0; }));
    }
    EngineMovieSpec spec = SeekMovie();
};

TEST_F(SeekPlaybackTest, WhilePausedAStepShowsTheFrameAtOnceAndPrimesTheSilentDevice) {
    Play(spec);
    ASSERT_TRUE(log.WaitForCount("show", 1));
    player.Paused = true;
    EXPECT_EQ(device->Complete(1), 1);
    ASSERT_TRUE(log.WaitForCount("device pause", 2));
    ASSERT_TRUE(WaitUntil([&] { return player.SeekTargetOrShownFrame() == 0; }));

    for (const std::int32_t target : {5, 6, 7, 3}) {
        SCOPED_TRACE(target);
        const std::size_t resets = Resets();
        const std::size_t before = device->Written().size();
        player.RequestSeek(target);
        ASSERT_TRUE(WaitShown(target)); // no buffer had to finish
        EXPECT_TRUE(device->Paused()) << "a step while paused is silent";
        ASSERT_TRUE(
            WaitUntil([&] { return device->Queued() == SeekSound(file->path(), target).size(); }));
        const auto written = device->Written();
        const std::vector<std::vector<std::uint8_t>> after(
            written.begin() + static_cast<std::ptrdiff_t>(before), written.end());
        EXPECT_EQ(after, SeekSound(file->path(), target));
        EXPECT_EQ(Resets(), resets + 1);
    }
    EXPECT_EQ(device->Complete(1), 0);

    // The resume plays the primed sound; frame 4 follows once frame 3's buffer is done.
    player.Paused = false;
    ASSERT_TRUE(WaitUntil([&] { return !device->Paused(); }));
    EXPECT_EQ(player.ShownFrame.load(), 3);
    EXPECT_EQ(device->Complete(1), 1);
    EXPECT_TRUE(WaitShown(4));
}

TEST_F(SeekPlaybackTest, WhilePlayingASeekGoesOnFromThereAndASeekAfterTheEndComesBack) {
    Play(spec);
    ASSERT_TRUE(log.WaitForCount("show", 1));
    player.RequestSeek(8);
    EXPECT_EQ(device->Complete(1), 1);
    ASSERT_TRUE(WaitShown(8));
    EXPECT_FALSE(device->Paused());
    EXPECT_EQ(device->Complete(1), 1);
    ASSERT_TRUE(WaitShown(9));
    // Past the last frame the thread lets the queued sound play; a seek then
    // brings the movie back.
    EXPECT_EQ(device->Complete(1), 1);
    ASSERT_TRUE(WaitShown(10));
    EXPECT_EQ(device->Complete(1), 1);
    ASSERT_TRUE(WaitShown(11));
    EXPECT_EQ(device->Complete(1), 1);
    player.RequestSeek(2);
    ASSERT_TRUE(WaitShown(2));
    EXPECT_TRUE(player.Playing.load());
    EXPECT_EQ(device->Complete(1), 1);
    EXPECT_TRUE(WaitShown(3));
}

// A seek far into a long movie decodes for many seconds (every frame is a
// whole 1024x1024 picture). A stop, or a newer seek, is seen between two of
// its frames: the seek is dropped, and nothing it decoded is shown.
class LongSeekTest : public SeekPlaybackTest {
  protected:
    static constexpr int kFrames = 65535;

    // Plays the long movie, paused on frame 0, and asks for its last frame;
    // returns once the seek has begun (it resets the device first).
    void StartLongSeek() {
        Play(BuildLongSeekMovie(kFrames, 1024));
        ASSERT_TRUE(log.WaitForCount("show", 1));
        player.Paused = true;
        device->Complete(1);
        ASSERT_TRUE(log.WaitForCount("device pause", 2));
        player.RequestSeek(kFrames - 1);
        ASSERT_TRUE(WaitUntil([&] { return Resets() == 1; }));
    }
};

TEST_F(LongSeekTest, AStopEndsTheSeekBetweenItsFrames) {
    // Far less than the whole seek takes: a stop that waited for it would
    // end the thread by force and say so.
    player.SetForcedEndTimeout(2s);
    StartLongSeek();
    player.StopPlayback();
    EXPECT_FALSE(player.PlayThreadRunning());
    EXPECT_TRUE(Reported().empty()) << "the stop was forced";
    EXPECT_EQ(log.Count("show"), 1u) << "the unfinished seek showed nothing";
}

TEST_F(LongSeekTest, ANewerSeekEndsTheOneStillDecoding) {
    StartLongSeek();
    player.RequestSeek(3);
    ASSERT_TRUE(WaitUntil([&] { return player.ShownFrame.load() == 3; }));
    EXPECT_EQ(log.Count("show"), 2u) << "only frame 3 was shown after frame 0";
    EXPECT_EQ(Resets(), 2u);
    EXPECT_TRUE(player.Playing.load());
}

// The window's thread reads the movie's facts (Movie Info, the frame count
// and rate the seek keys use) while the playback thread decodes and seeks:
// under the thread sanitizer, any write to them would show.
TEST_F(SeekPlaybackTest, TheWindowThreadReadsTheFactsWhilePlaybackDecodesAndSeeks) {
    Play(spec);
    ASSERT_TRUE(log.WaitForCount("show", 1));
    const std::string info = MovieInfoText(player.CurrentMovie()->Facts());
    for (int i = 0; i < 200 && player.Playing.load(); ++i) {
        const auto movie = player.CurrentMovie();
        if (!movie)
            break;
        EXPECT_EQ(MovieInfoText(movie->Facts()), info);
        EXPECT_EQ(movie->GetFrameCount(), spec.frames);
        EXPECT_GT(MovieFrameRate(movie->Facts()).PerSecond(), 0.0);
        if (i % 10 == 0)
            player.RequestSeek(i % spec.frames);
        device->Complete(1);
    }
    player.StopPlayback();
    for (const PlayerEvent& event : Reported())
        EXPECT_EQ(event.kind, PlayerEvent::Kind::Ended) << "a read failed, or the stop was forced";
}

} // namespace
} // namespace orvane
