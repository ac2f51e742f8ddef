// The playback engine as the window's thread sees it: the state it shares with
// the playback thread, starting a playback and stopping one.
//
// Ownership: the window's thread creates the movie, loads it and publishes it
// in Movie before StartPlayThread. The movie is held by shared pointer, so a
// reader on the window's thread (Movie Info, Play, Stop) keeps it alive while
// the playback thread lets go of it at its end.
#pragma once

#include "container/TVMD.h"
#include "platform/DisplayWindow.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvane {

class WaveDevice;

// --- Shared state (atomic: the two threads read and write it without a lock). ---
extern std::atomic<bool> Playing;
extern std::atomic<bool> Paused;
extern std::atomic<bool> InterlacedMode;
extern std::atomic<bool> DoubleHeightMode;
extern std::atomic<bool> DisplayResize;
extern std::atomic<std::int32_t> CurrentFrame;

// The current movie, or null.
std::shared_ptr<TVMD> CurrentMovie();
void SetCurrentMovie(std::shared_ptr<TVMD> movie);

// The window frames are shown in (set by the shell before any playback).
void SetMainWindow(DisplayWindow* window);
DisplayWindow* GetMainWindow();

// The text every window title starts with ("Orvane v0.05x", then the name part
// of the movie opened last).
void SetWindowTitle(const std::string& text);
std::string GetWindowTitle();

// Where sound goes: the shell installs a factory for the real device; without
// one (or when it returns null) every movie plays without sound.
using WaveDeviceFactory = std::function<std::unique_ptr<WaveDevice>()>;
void SetWaveDeviceFactory(WaveDeviceFactory factory);

// True while a playback thread exists (started and not yet ended).
bool PlayThreadRunning();

// Starts the playback thread for CurrentMovie(). The caller has stopped any
// earlier playback first.
void StartPlayThread();

// Ends the playback: asks the thread to stop, waits for it (for any thread that
// was started, also one that has not begun to play yet), ends it by force after
// 20 seconds ("Playback forced to die" / "Uhoh"), and frees the display surface.
void StopPlayback();

// The program's last step before it returns from main, whatever still plays
// (the program can end without a stop): the playback thread is abandoned at
// once, so that it touches nothing shared from then on, asked to stop, and
// given a second to finish before the program ends without it.
void ShutDownPlayback();

// --- For tests and diagnostics. ---

// How long StopPlayback waits for the thread before it ends it by force
// (20 seconds unless changed).
void SetForcedEndTimeout(std::chrono::milliseconds timeout);

// Waits until the playback thread has ended by itself; true when it has (or
// when none was started), false when it is still running after `timeout`.
// StopPlayback (or the next StartPlayThread) still reaps the ended thread.
bool WaitForPlayThreadEnd(std::chrono::milliseconds timeout);

// Slot hand-overs that the last playback did not queue because the device still
// held that slot's buffer (see QueueWaveBuffer).
std::int32_t LastDroppedSlices();

} // namespace orvane
