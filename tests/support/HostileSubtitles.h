// Subtitle files that would cost without bound if nothing checked them: a
// few hundred bytes of ASS overrides that make libass build bitmaps of
// gigabytes, cues whose layout time grows with the square of their length,
// and too many cues at once. Each comes with the start of the reason it is
// refused with (after "NAME: "). Used by the tests, the subtitle fuzz
// target's seeds and bench/hostile-subtitles.sh.
#pragma once

#include <string>
#include <vector>

namespace orvane::testing {

struct HostileSubtitle {
    std::string name; // a file name: its extension gives the format
    std::string text;
    std::string reason;
};

std::vector<HostileSubtitle> HostileSubtitles();
// Files just inside the limits at any picture size (no reason): each value
// near its bound, the longest texts and the most cues at once that pass.
std::vector<HostileSubtitle> EdgeSubtitles();

} // namespace orvane::testing
