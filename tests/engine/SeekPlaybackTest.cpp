// Seeking in the playback thread against the fake device: the frame sought is
// shown at once (also while paused, without a finished buffer and without
// sound), the device is reset and given exactly the sound of the seek, and
// playback goes on from there.
#include "PlaybackFixture.h"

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
    movie.OnAudioSlice = [&](std::int32_t, std::int32_t bytes, std::uint8_t* data) {
        blocks.emplace_back(data, data + bytes);
    };
    SeekTo(movie, nullptr, n);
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

} // namespace
} // namespace orvane
