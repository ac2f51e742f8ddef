/*
 * Holds the engine's process-wide shared state: the playback flags as plain atomics, the main
 * window as an atomic pointer, and the current movie, window title and sound device factory behind
 * one mutex. Each getter returns a copy taken under that lock, so the caller uses the movie, title
 * or factory after the lock is released.
 */
#include "engine/PlaybackState.h"

#include "platform/WaveDevice.h"

#include <mutex>
#include <utility>

namespace orvane {

std::atomic<bool> Playing{false};
std::atomic<bool> Paused{false};
std::atomic<bool> InterlacedMode{false};
std::atomic<bool> DoubleHeightMode{false};
std::atomic<bool> DisplayResize{false};
std::atomic<std::int32_t> CurrentFrame{0};

namespace {

// Guards the shared values that are not single atomics.
std::mutex stateLock;
std::shared_ptr<TVMD> movie;
std::string windowTitle = "Orvane v0.05x";
WaveDeviceFactory waveDeviceFactory;
// Kept atomic rather than under stateLock, so the getter and setter never take the lock.
std::atomic<DisplayWindow*> mainWindow{nullptr};

} // namespace

std::shared_ptr<TVMD> CurrentMovie() {
    std::lock_guard lock(stateLock);
    return movie;
}

void SetCurrentMovie(std::shared_ptr<TVMD> next) {
    std::shared_ptr<TVMD> old;
    {
        std::lock_guard lock(stateLock);
        // std::exchange hands the previous movie to `old`, whose destructor then runs after the
        // lock is released.
        old = std::exchange(movie, std::move(next));
    }
    // `old` is released here, outside the lock: a movie's destruction closes
    // its file and frees its buffers.
}

// Matches by address only; on a match the movie moves into `old` and is released on return,
// outside the lock.
void ClearCurrentMovieIf(const TVMD* which) {
    std::shared_ptr<TVMD> old;
    {
        std::lock_guard lock(stateLock);
        if (movie.get() == which)
            old = std::move(movie);
    }
}

void SetMainWindow(DisplayWindow* window) {
    mainWindow.store(window);
}
DisplayWindow* GetMainWindow() {
    return mainWindow.load();
}

void SetWindowTitle(const std::string& text) {
    std::lock_guard lock(stateLock);
    windowTitle = text;
}

std::string GetWindowTitle() {
    std::lock_guard lock(stateLock);
    return windowTitle;
}

void SetWaveDeviceFactory(WaveDeviceFactory factory) {
    std::lock_guard lock(stateLock);
    waveDeviceFactory = std::move(factory);
}

WaveDeviceFactory CurrentWaveDeviceFactory() {
    std::lock_guard lock(stateLock);
    return waveDeviceFactory;
}

} // namespace orvane
