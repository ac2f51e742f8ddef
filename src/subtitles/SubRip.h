// SubRip (.srt) files: numbered cues of a time line and text lines, separated
// by blank lines.
//
//   1
//   00:00:01,000 --> 00:00:03,500
//   First line
//   <i>second</i> line
//
// Accepted as players accept them: a UTF-8 byte order mark, CRLF or CR line
// ends, no blank line after the last cue, a missing cue number, '.' instead of
// ',' before the milliseconds, hours of any length, cues out of order or
// overlapping. <i>, <b>, <u>, <s> and <font color="..."> become the matching
// ASS overrides; other text is kept as it is. A line that fits none of this is
// a failure naming the first such line ("line 5: not a cue number or a time
// line"); nothing is guessed.
#pragma once

#include "Result.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::subtitles {

struct SubRipCue {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0; // the cue shows while startMs <= t < endMs
    std::string text;       // ASS event text: lines joined by \N, tags as overrides
    int line = 0;           // the line of its time line, for messages
};

Result<std::vector<SubRipCue>> ParseSubRip(std::string_view text);

} // namespace orvane::subtitles
