// The bounds of SubtitleLimits.h checked over a track libass has read: every
// style, every event's text with its override tags, and the events showing at
// once. Private to the subtitle library.
#pragma once

#include <ass/ass_types.h>

#include <string>

namespace orvane::subtitles {

// Empty when the track stays within the bounds for a picture of width x
// height pixels; otherwise the first reason, as "cue N (M:SS.s): what" or,
// for a style, "style NAME: what".
std::string CheckAssLimits(const ASS_Track& track, int width, int height);

// "M:SS.s" (with hours when there are any), as the reasons name times.
std::string CueTime(long long ms);

} // namespace orvane::subtitles
