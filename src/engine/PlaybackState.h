// What the playback thread needs of the shared state beyond Playback.h.
#pragma once

#include "engine/Playback.h"

namespace orvane {

// The factory installed by the shell (null when none).
WaveDeviceFactory CurrentWaveDeviceFactory();

// Clears the current movie if it is still `movie` (the playback thread lets go
// of its movie at its end; a movie opened since then is left alone).
void ClearCurrentMovieIf(const TVMD* movie);

} // namespace orvane
