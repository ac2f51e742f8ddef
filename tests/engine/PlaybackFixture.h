// The engine's shared state set up for one test: a recording window, a fake
// sound device, the player's events (also in the log as "ended", "read
// failed at frame N", "stopped"), and a generated movie to play.
#pragma once

#include "EngineMovies.h"
#include "EventLog.h"
#include "FakeWaveDevice.h"
#include "RecordingWindow.h"

#include "engine/Player.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace orvane::testing {

// Polls `done` until it holds (true) or `timeout` has passed (false).
bool WaitUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

class PlaybackTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Loads the movie, publishes it as the shell does and starts the thread.
    // The test keeps only a weak reference, to see when the movie is freed.
    void Play(const EngineMovieSpec& spec);
    void Play(const Bytes& bytes);

    std::vector<PlayerEvent> Reported() const;
    // Index of the first event equal to `event` at or after `from`, or -1.
    static int Find(const std::vector<std::string>& events, const std::string& event, int from = 0);

    Player player;
    EventLog log;
    RecordingWindow window{log};
    std::shared_ptr<FakeDeviceControl> device = std::make_shared<FakeDeviceControl>(log);
    std::unique_ptr<TempFile> file;
    std::weak_ptr<TVMD> movie;

  private:
    mutable std::mutex reportedLock_;
    std::vector<PlayerEvent> reported_;
};

} // namespace orvane::testing
