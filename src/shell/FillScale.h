// The "Fill" view: the picture at the largest size that fits an area, at any
// ratio, with sharp-bilinear scaling. Each surface pixel becomes an even
// block of the nearest whole size, and only the one device pixel where two
// blocks meet mixes their colours by how much of it each covers, so a size
// that is no whole multiple neither shimmers nor blurs. At a whole multiple
// it gives exactly the blocks of a whole zoom.
#pragma once

#include <QImage>
#include <QSize>

namespace orvane {

// The largest picture of `surface` (6/5 taller with tall pixels) inside `area`.
QSize FillSize(QSize surface, QSize area, bool tallPixels);

// Scales the 8-bit surface (Format_Indexed8 with its colour table) to `size`;
// `target` is (re)made Format_RGB32 of that size when it differs, and reused
// otherwise.
void FillPicture(const QImage& surface, QSize size, QImage& target);

} // namespace orvane
