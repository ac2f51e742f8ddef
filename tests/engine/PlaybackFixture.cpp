/*
 * Wires a Player to the recording window and the fake sound device, and starts playback of a
 * loaded movie on the player's thread. Each player event is written to the text log and appended
 * to a mutex-guarded list that Reported() copies out. SetUp must run before Play. TearDown stops
 * playback before it detaches the movie, window, device factory and listener.
 */
#include "PlaybackFixture.h"

#include <thread>

namespace orvane::testing {

// The deadline is checked only after done() fails, every 2 ms, so a condition already true at the
// deadline still returns true.
bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void PlaybackTest::SetUp() {
    player.SetMainWindow(&window);
    player.SetWaveDeviceFactory(device->Factory());
    player.SetEventListener([this](const PlayerEvent& event) {
        switch (event.kind) {
        case PlayerEvent::Kind::Ended:
            log.Add("ended");
            break;
        case PlayerEvent::Kind::ReadFailed:
            log.Add("read failed at frame " + std::to_string(event.frame));
            break;
        case PlayerEvent::Kind::Stopped:
            log.Add("stopped");
            break;
        }
        // The lock is needed because Reported() can copy the list while this listener appends to
        // it.
        std::lock_guard lock(reportedLock_);
        reported_.push_back(event);
    });
    player.SetForcedEndTimeout(std::chrono::seconds(20));
    player.Paused = false;
    player.InterlacedMode = false;
    player.DoubleHeightMode = false;
    player.DisplayResize = false;
}

void PlaybackTest::TearDown() {
    player.StopPlayback();
    player.SetCurrentMovie(nullptr);
    player.SetMainWindow(nullptr);
    player.SetWaveDeviceFactory(nullptr);
    player.SetEventListener(nullptr);
}

void PlaybackTest::Play(const EngineMovieSpec& spec) {
    Play(BuildEngineMovie(spec));
}

void PlaybackTest::Play(const Bytes& bytes) {
    auto disk = LoadFromBytes(bytes);
    // ASSERT_TRUE returns only from Play, so on a failed load the thread is never started.
    ASSERT_TRUE(disk.movie);
    file = std::move(disk.file);
    // The weak reference is taken before the shared pointer moves into the player.
    movie = disk.movie;
    player.SetCurrentMovie(std::move(disk.movie));
    player.DisplayResize = true;
    player.Paused = false;
    player.StartPlayThread();
}

std::vector<PlayerEvent> PlaybackTest::Reported() const {
    std::lock_guard lock(reportedLock_);
    return reported_;
}

int PlaybackTest::Find(const std::vector<std::string>& events, const std::string& event, int from) {
    for (int i = from; i < static_cast<int>(events.size()); ++i)
        if (events[static_cast<std::size_t>(i)] == event)
            return i;
    return -1;
}

} // namespace orvane::testing
