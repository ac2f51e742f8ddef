#include "PlaybackFixture.h"

#include "container/VmdLayout.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <thread>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace testing;
using Events = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

// Holds whoever calls Pass() until Open(): a thread stuck where the test wants.
class Gate {
  public:
    void Pass() {
        std::unique_lock lock(m_);
        entered_ = true;
        cv_.notify_all();
        cv_.wait(lock, [&] { return open_; });
    }
    bool WaitEntered() {
        std::unique_lock lock(m_);
        return cv_.wait_for(lock, 10s, [&] { return entered_; });
    }
    void Open() {
        std::lock_guard lock(m_);
        open_ = true;
        cv_.notify_all();
    }

  private:
    std::mutex m_;
    std::condition_variable cv_;
    bool entered_ = false;
    bool open_ = false;
};

EngineMovieSpec Frames(int frames) {
    EngineMovieSpec spec;
    spec.frames = frames;
    return spec;
}

TEST_F(PlaybackTest, NaturalEndRunsTheStartAndEndStepsInOrder) {
    window.SetShowHook([&](int) { device->Complete(1); });
    Play(Frames(3));
    ASSERT_TRUE(player.WaitForPlayThreadEnd(10s));

    const Events expected = {
        "device open",  "device pause", // held until frame 0's sound is all queued
        "device write", "device write", "device write", "device write",   "device restart",
        "size 8x4",     "show",         "device write", "show",           "device write",
        "show",         "ended",        "device pause", "device reset 3", "device close"};
    EXPECT_EQ(log.Events(), expected);
    EXPECT_FALSE(player.PlayThreadRunning());
    EXPECT_FALSE(player.Playing);
    EXPECT_EQ(player.CurrentFrame, 3);
    EXPECT_EQ(player.CurrentMovie(), nullptr);
    EXPECT_TRUE(movie.expired()) << "the thread frees the movie at its end";
    ASSERT_EQ(Reported().size(), 1u);
    EXPECT_EQ(Reported()[0].frame, 3);

    const ShownSurface shown = window.LastSurface();
    EXPECT_EQ(shown.pixels, EngineMovieFrame(Frames(3), 2));
    // Palette entry 5 is (5, 1, 58): blue, green, red four times that.
    EXPECT_EQ(shown.colours[20], 232);
    EXPECT_EQ(shown.colours[21], 4);
    EXPECT_EQ(shown.colours[22], 20);
}

TEST_F(PlaybackTest, AMovieWithoutFramesEndsAtOnce) {
    Play(Frames(0));
    ASSERT_TRUE(player.WaitForPlayThreadEnd(10s));
    EXPECT_EQ(log.Events(), (Events{"device open", "device pause", "ended", "device pause",
                                    "device reset 0", "device close"}));
    EXPECT_EQ(player.CurrentMovie(), nullptr);
    EXPECT_TRUE(movie.expired());
}

TEST_F(PlaybackTest, EachFinishedBufferLetsOneFrameThrough) {
    Play(Frames(5));
    for (std::size_t shown = 1; shown < 5; ++shown) {
        ASSERT_TRUE(log.WaitForCount("show", shown));
        std::this_thread::sleep_for(50ms);
        EXPECT_EQ(log.Count("show"), shown) << "a frame came without a finished buffer";
        EXPECT_EQ(device->Complete(1), 1);
    }
    EXPECT_TRUE(log.WaitForCount("show", 5));
}

TEST_F(PlaybackTest, BuffersFinishedTogetherEachLetOneFrameThrough) {
    // Three buffers finish while frame 0 is being shown (a device whose period
    // covers several short slots): each of them lets a frame through, so the
    // queue is refilled with three slots; a fourth frame still waits.
    window.SetShowHook([&](int shown) {
        if (shown == 1) {
            EXPECT_EQ(device->Complete(3), 3);
        }
    });
    Play(Frames(6));
    ASSERT_TRUE(log.WaitForCount("show", 4));
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(log.Count("show"), 4u) << "a frame came without a finished buffer";
    EXPECT_EQ(device->Complete(1), 1);
    EXPECT_TRUE(log.WaitForCount("show", 5));
}

TEST_F(PlaybackTest, PauseHoldsTheDeviceAndTheFramesUntilResumed) {
    Play(Frames(5));
    ASSERT_TRUE(log.WaitForCount("show", 1));
    player.Paused = true;
    EXPECT_EQ(device->Complete(1), 1); // ends frame 0's wait; the pause takes hold after it
    ASSERT_TRUE(log.WaitForCount("device pause", 2));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(log.Count("show"), 1u);
    EXPECT_EQ(device->Complete(1), 0) << "a paused device plays nothing";

    player.Paused = false;
    ASSERT_TRUE(log.WaitForCount("show", 2));
    const Events events = log.Events();
    const int pause = Find(events, "device pause", Find(events, "show"));
    const int restart = Find(events, "device restart", pause);
    ASSERT_GE(pause, 0);
    ASSERT_GE(restart, 0);
    EXPECT_LT(restart, Find(events, "show", pause));
}

TEST_F(PlaybackTest, StopDuringAPauseEndsWithoutResuming) {
    Play(Frames(5));
    ASSERT_TRUE(log.WaitForCount("show", 1));
    player.Paused = true;
    EXPECT_EQ(device->Complete(1), 1);
    ASSERT_TRUE(log.WaitForCount("device pause", 2));

    player.StopPlayback();

    const Events events = log.Events();
    const int pause = Find(events, "device pause", Find(events, "show"));
    EXPECT_EQ(Events(events.begin() + pause, events.end()),
              (Events{"device pause", "device pause", "device reset 3", "device close"}));
    EXPECT_FALSE(player.Paused);
    EXPECT_FALSE(player.Playing);
    EXPECT_FALSE(player.PlayThreadRunning());
    EXPECT_EQ(player.CurrentMovie(), nullptr);
    EXPECT_TRUE(movie.expired());
}

TEST_F(PlaybackTest, StopBeforeTheThreadHasBegunWaitsForIt) {
    Gate gate;
    auto factory = device->Factory();
    player.SetWaveDeviceFactory([&] {
        gate.Pass();
        return factory();
    });
    Play(Frames(5));
    ASSERT_TRUE(gate.WaitEntered());

    auto stop = std::async(std::launch::async, [this] { player.StopPlayback(); });
    EXPECT_EQ(stop.wait_for(200ms), std::future_status::timeout) << "the stop did not wait";
    gate.Open();
    stop.get();

    EXPECT_EQ(log.Events(), (Events{"device open", "device pause", "device pause", "device reset 0",
                                    "device close"}));
    EXPECT_FALSE(player.PlayThreadRunning());
    EXPECT_TRUE(movie.expired()) << "the thread let go of the movie before the stop returned";
}

TEST_F(PlaybackTest, NaturalEndLetsTheQueuedSoundPlayOut) {
    // One second per slice: the ring holds four seconds of sound.
    EngineMovieSpec spec = Frames(3);
    spec.sliceSize = 22050;
    window.SetShowHook([&](int) { device->Complete(1); });
    Play(spec);
    ASSERT_TRUE(WaitUntil([this] { return player.CurrentFrame == 3; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.Count("device reset 3"), 0u) << "the last slices were cut";
    EXPECT_EQ(log.Count("ended"), 0u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(device->Complete(1), 1);
        std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(player.WaitForPlayThreadEnd(10s));
    const Events events = log.Events();
    EXPECT_EQ(Events(events.end() - 4, events.end()),
              (Events{"ended", "device pause", "device reset 0", "device close"}));
}

TEST_F(PlaybackTest, AStopCutsTheLastSoundAtOnce) {
    EngineMovieSpec spec = Frames(3);
    spec.sliceSize = 22050;
    window.SetShowHook([&](int) { device->Complete(1); });
    Play(spec);
    ASSERT_TRUE(WaitUntil([this] { return player.CurrentFrame == 3; }));

    const auto start = Clock::now();
    player.StopPlayback();
    // Letting the queue play out would have taken three seconds.
    EXPECT_LT(Clock::now() - start, 2s);
    const Events events = log.Events();
    EXPECT_EQ(Events(events.end() - 3, events.end()),
              (Events{"device pause", "device reset 3", "device close"}));
    EXPECT_EQ(log.Count("ended"), 0u) << "a stop is no end of the movie";
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlaybackTest, AReadErrorEndsThePlaybackAndTellsTheUser) {
    // The last frame and most of the one before are cut off: frame 4's slice
    // cannot be read whole.
    EngineMovieSpec spec = Frames(6);
    spec.cutBytes = 100;
    window.SetShowHook([&](int) { device->Complete(1); });
    Play(spec);
    ASSERT_TRUE(player.WaitForPlayThreadEnd(10s));

    EXPECT_EQ(log.Count("show"), 4u);
    const Events events = log.Events();
    EXPECT_EQ(Events(events.end() - 4, events.end()),
              (Events{"read failed at frame 4", "device pause", "device reset 3", "device close"}));
    const auto reported = Reported();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].kind, PlayerEvent::Kind::ReadFailed);
    EXPECT_EQ(reported[0].frame, 4);
    EXPECT_EQ(reported[0].reason, "the file ends before frame 4's data");
    EXPECT_FALSE(player.Playing);
    EXPECT_EQ(player.CurrentMovie(), nullptr);
    EXPECT_TRUE(movie.expired());

    // The program goes on: the next movie plays.
    Play(Frames(1));
    EXPECT_TRUE(log.WaitForCount("show", 5));
}

class SilentPlayback : public PlaybackTest, public ::testing::WithParamInterface<bool> {};

TEST_P(SilentPlayback, RunsAtNoMoreThanTenFramesASecond) {
    const bool refusingDevice = GetParam();
    EngineMovieSpec spec = Frames(4);
    if (refusingDevice)
        device->SetRefuse(true);
    else
        spec.sound = SoundLayout::None;
    const auto start = Clock::now();
    Play(spec);
    ASSERT_TRUE(player.WaitForPlayThreadEnd(10s));
    EXPECT_GE(Clock::now() - start, 4 * 100ms - 5ms);
    EXPECT_EQ(log.Count("show"), 4u);
    EXPECT_EQ(log.Count("device open"), 0u);
    EXPECT_EQ(log.Count("device refused"), refusingDevice ? 1u : 0u);
    EXPECT_EQ(log.Count("ended"), 1u);
}

INSTANTIATE_TEST_SUITE_P(, SilentPlayback, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "DeviceRefuses" : "NoSound"; });

TEST_F(PlaybackTest, StopWithNothingPlayingOnlyClearsPaused) {
    player.Paused = true;
    player.StopPlayback();
    EXPECT_FALSE(player.Paused);
    EXPECT_TRUE(log.Events().empty());
    EXPECT_TRUE(Reported().empty());
}

TEST_F(PlaybackTest, AThreadThatWillNotStopIsGivenUpAndNeverTouchesTheNextPlayback) {
    player.SetForcedEndTimeout(200ms);
    EventLog stuckLog;
    auto stuckDevice = std::make_shared<FakeDeviceControl>(stuckLog);
    auto stuckFactory = stuckDevice->Factory();
    auto gate = std::make_shared<Gate>(); // outlives the test if the thread does
    player.SetWaveDeviceFactory([gate, stuckFactory] {
        gate->Pass();
        return stuckFactory();
    });
    Play(Frames(3));
    ASSERT_TRUE(gate->WaitEntered());
    std::weak_ptr<TVMD> stuckMovie = movie;

    player.StopPlayback();

    const auto reported = Reported();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].kind, PlayerEvent::Kind::Stopped);
    EXPECT_FALSE(player.PlayThreadRunning());
    EXPECT_FALSE(player.Playing);
    ASSERT_NE(player.CurrentMovie(), nullptr) << "after a forced end the caller frees the movie";
    player.SetCurrentMovie(nullptr);
    EXPECT_FALSE(stuckMovie.expired()) << "the abandoned thread still holds its movie";

    // The next playback starts while the abandoned thread is still stuck.
    player.SetWaveDeviceFactory(device->Factory());
    Play(Frames(10));
    ASSERT_TRUE(log.WaitForCount("show", 1));
    const auto nextMovie = player.CurrentMovie();

    gate->Open();
    ASSERT_TRUE(WaitUntil([&] { return stuckMovie.expired(); }));
    EXPECT_EQ(stuckLog.Events(), (Events{"device open", "device pause", "device pause",
                                         "device reset 0", "device close"}));
    EXPECT_TRUE(player.Playing);
    EXPECT_TRUE(player.PlayThreadRunning());
    EXPECT_EQ(player.CurrentMovie(), nextMovie);
    EXPECT_EQ(log.Count("ended"), 0u);
    EXPECT_EQ(Reported().size(), 1u);
}

TEST_F(PlaybackTest, AForcedEndWaitsForNothingTheStuckThreadHolds) {
    // The thread is stuck closing its device (as SDL's close waits for an
    // audio thread that sleeps for minutes at 1 Hz) while it holds its wave
    // queue: the forced end must still come at once.
    player.SetForcedEndTimeout(200ms);
    // The abandoned thread still runs in the gate after the test has let it
    // go, so the gate lives as long as the hook that holds it.
    auto gate = std::make_shared<Gate>();
    device->SetCloseHook([gate] { gate->Pass(); });
    Play(Frames(50));
    ASSERT_TRUE(log.WaitForCount("show", 1));
    std::weak_ptr<TVMD> stuckMovie = movie;
    auto stop = std::async(std::launch::async, [this] { player.StopPlayback(); });
    ASSERT_TRUE(gate->WaitEntered());
    const bool stopped = stop.wait_for(10s) == std::future_status::ready;
    gate->Open();
    stop.wait();
    EXPECT_TRUE(stopped) << "the forced end waited for the stuck thread";
    ASSERT_EQ(Reported().size(), 1u);
    EXPECT_EQ(Reported()[0].kind, PlayerEvent::Kind::Stopped);
    player.SetCurrentMovie(nullptr);
    // The given-up thread ends once let go, before the test's state goes.
    EXPECT_TRUE(WaitUntil([&] { return stuckMovie.expired(); }));
}

TEST_F(PlaybackTest, ShutDownLetsGoOfAPlayingThreadAndLeavesNoThreadBehind) {
    Play(Frames(10));
    ASSERT_TRUE(log.WaitForCount("show", 1));

    player.Shutdown();

    EXPECT_FALSE(player.PlayThreadRunning());
    // Given up, the thread touches nothing shared: it reports no end.
    EXPECT_TRUE(Reported().empty());
    player.Shutdown(); // with nothing left, a second call does nothing
}

} // namespace
} // namespace orvane
