// Random access while a movie plays: seek requests from the window's thread,
// the frame on screen, and the background pass that builds the movie's
// snapshots ahead of any seek.
//
// A seek to frame N while playing resets the device, brings the movie to N
// with SeekTo (the ring primed as at frame N of a run from the start, see
// seek/RandomAccess.h for exactly which sound then plays), shows frame N and
// plays on from there. While paused, the frame is shown at once and nothing
// is heard; the primed sound waits in the paused device until the resume.
#pragma once

#include "container/TVMD.h"
#include "seek/RandomAccess.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>

namespace orvane {

// The frame the playback thread showed last, or -1 when none is shown.
extern std::atomic<std::int32_t> ShownFrame;

// Asks the running playback to go to `frame` (clamped to the movie's frames);
// a later request replaces one not yet taken. Nothing happens when no
// playback runs. Any thread.
void RequestSeek(std::int32_t frame);
// The frame a pending request goes to, else the frame shown (-1 with neither):
// where the next step starts from.
std::int32_t SeekTargetOrShownFrame();

// An A-B loop: once frame `to` has had its time, playback goes on from frame
// `from` with the same seek a request makes (the sound exact from there).
// Both -1: no loop. Any thread; it stays until it is cleared.
void SetLoop(std::int32_t from, std::int32_t to);
struct LoopRange {
    std::int32_t from = -1;
    std::int32_t to = -1;
};
LoopRange CurrentLoop();

// The snapshots of `movie`, made on first use and kept while it stays the
// movie asked for (another movie starts a new index).
std::shared_ptr<SnapshotIndex> SnapshotsFor(const std::shared_ptr<TVMD>& movie);
// Builds the snapshots of `movie` on one low-priority background thread, from
// where an earlier pass for the same movie stopped. A builder still running
// is stopped first.
void StartSnapshotBuilder(const std::shared_ptr<TVMD>& movie);
// Stops the background pass at once (between two frames) and waits for it.
void StopSnapshotBuilder();
// For tests and benchmarks: waits until the pass has ended; true when it has.
bool WaitForSnapshotBuilder(std::chrono::milliseconds timeout);

} // namespace orvane
