// Whole-number scaling of a movie's picture, as the player's zoom and its 4:3
// view show it and as the exporter's shared outputs write it: every pixel
// becomes a zoom x zoom block; "tall pixels" makes the picture 6/5 times
// taller, as the 4:3 screens the games were drawn for showed 320 x 200
// pixels, by repeating rows (at zoom 5 every pixel is an exact 5 x 6 block).
//
// Standard library only, no state: safe from any thread.
#pragma once

#include <cstdint>

namespace orvane {

inline constexpr int kMaxShareZoom = 8;

// Rows of the picture for `height` surface rows at `zoom` (1 and up), rounded
// to the nearest row with tall pixels.
int ScaledHeight(int height, int zoom, bool tallPixels);

// The surface row that picture row `row` (0 .. scaledHeight - 1) shows: the
// one under the middle of the picture row.
int NearestSourceRow(int row, int height, int scaledHeight);

// The smallest zoom (1 .. maxZoom) whose picture has at least `rows` rows;
// maxZoom when none has.
int ZoomReaching(int height, bool tallPixels, int rows, int maxZoom = kMaxShareZoom);

// Draws the 8-bit picture `indices` (width x height, rows top first) with its
// colours `palette` (256 x red, green, blue) at `zoom` into `out`, RGB24 of
// outWidth x outHeight: the picture at the top left, the rest black. The
// output must be at least as large as the scaled picture.
void ScaleToRgb(const std::uint8_t* indices, int width, int height, const std::uint8_t* palette,
                int zoom, bool tallPixels, std::uint8_t* out, int outWidth, int outHeight);

// The same picture as 8-bit indices: `out` holds width * zoom x
// ScaledHeight(height, zoom, tallPixels) indices, rows top first.
void ScaleIndices(const std::uint8_t* indices, int width, int height, int zoom, bool tallPixels,
                  std::uint8_t* out);

} // namespace orvane
