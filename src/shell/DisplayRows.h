// The display modes as a step of the view, before zoom and 4:3: the movie's
// picture with its rows laid out as the mode shows them (DisplayWindow.h).
// Normal size is the picture itself; Interlaced and Double height have twice
// its rows, every other one colour index 0 or each row twice.
#pragma once

#include "platform/DisplayWindow.h"

#include <QImage>
#include <QSize>

namespace orvane {

// Rows of a picture of `rows` rows in `mode`.
int RowsShown(int rows, DisplayMode mode);

// The size of a picture of `picture` laid out for `mode`.
QSize LaidOutSize(QSize picture, DisplayMode mode);

// `picture` (Format_Indexed8 with its colour table) laid out for `mode` into
// `target`, 8-bit with the same colour table. In Normal size `target` shares
// the picture's pixels; otherwise it is (re)made when it has another size or
// format, and reused (written in place) when it has not.
void LayOutRows(const QImage& picture, DisplayMode mode, QImage& target);

} // namespace orvane
