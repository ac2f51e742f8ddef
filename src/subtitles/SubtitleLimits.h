// What a subtitle file may cost. Subtitle files are untrusted input like
// movies: a few bytes of ASS overrides ({\fs10000}, {\fscx100000}, {\bord999})
// make libass build bitmaps of gigabytes, and a long cue costs time that
// grows with the square of its length. libass cannot be interrupted, so the
// bounds are checked before anything is rendered:
//
// - the file: a regular file of at most kMaxFileBytes;
// - each event: at most kMaxEventCharacters characters (tags included), and
//   override values whose glyphs, outlines, shadows, blur, spacing and
//   drawings stay within a few times the picture they are drawn on;
// - each moment: at most kMaxEventsAtOnce events, whose glyphs together
//   cover at most kMaxAreaTimesPicture times the picture.
//
// Rendering one frame that still takes longer than kFrameBudgetMs is the last
// line: the tools refuse the cue, the player shows the frame without it.
#pragma once

#include <cstddef>

namespace orvane::subtitles {

inline constexpr std::size_t kMaxFileBytes = 4u << 20;
inline constexpr std::size_t kMaxEventCharacters = 4000;
inline constexpr std::size_t kMaxEventsAtOnce = 64;
// A glyph's height (width) at most this many times the picture's; a drawing
// (\p), filled whole, at most the picture's.
inline constexpr double kMaxGlyphTimesPicture = 2;
inline constexpr double kMaxDrawingTimesPicture = 1;
// Outlines, shadows and blur as fractions of the picture's height, spacing
// of its width.
inline constexpr double kMaxBorderOfPicture = 0.25;
inline constexpr double kMaxShadowOfPicture = 0.5;
inline constexpr double kMaxBlurOfPicture = 0.125;
inline constexpr double kMaxSpacingOfPicture = 0.25;
inline constexpr double kMaxBlurPasses = 32; // \be
inline constexpr double kMaxShear = 2;       // \fax, \fay
inline constexpr double kMaxAreaTimesPicture = 4;
inline constexpr int kFrameBudgetMs = 250;

} // namespace orvane::subtitles
