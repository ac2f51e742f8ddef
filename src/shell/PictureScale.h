// How the surface is shown larger than 1:1: the size of the picture at a zoom,
// the largest zoom that fits an area, and the scaled picture itself.
//
// Every zoom is an integer: each surface pixel becomes a zoom x zoom block, no
// smoothing. "Tall pixels" shows the picture 6/5 times taller, as the 4:3
// screens it was drawn for did with 320 x 200 pixels: the rows are repeated
// and the few rows that fall across two surface rows mix the two by how much
// of each they cover, so every row keeps a sharp, even look (at zoom 5 every
// pixel is an exact 5 x 6 block).
#pragma once

#include <QImage>
#include <QSize>

namespace orvane {

// The picture's size for a surface of `surface` at `zoom` (1 and up).
QSize ScaledSize(QSize surface, int zoom, bool tallPixels);

// The largest zoom at which the picture fits inside `area`; 1 when none does.
int FitZoom(QSize surface, QSize area, bool tallPixels);

// Draws the 8-bit surface `surface` (Format_Indexed8 with its colour table)
// at `zoom` into `target` (Format_RGB32 or Format_ARGB32_Premultiplied), the
// picture's top-left corner at `at`. Only the part inside `clip` and inside
// `target` is written, in place (a target sharing its pixels is not
// detached); the rest of `target` is left as it is.
void DrawScaled(const QImage& surface, int zoom, bool tallPixels, QImage& target, QPoint at,
                QRect clip);

// Whether DrawScaled can write into an image of this format.
bool CanDrawScaledInto(const QImage& target);

// The whole picture as an image of its own: `target` is (re)made Format_RGB32
// of ScaledSize when it has another size or format, and reused otherwise.
void ScalePicture(const QImage& surface, int zoom, bool tallPixels, QImage& target);

} // namespace orvane
