/*
 * Lays out the rows for each display mode: Normal gives back the picture itself, Interlaced writes
 * each row followed by a row of index 0, and Double height writes each row twice, into a target
 * that is kept between calls.
 */
#include "DisplayRows.h"

#include <cstring>

namespace orvane {

int RowsShown(int rows, DisplayMode mode) {
    return mode == DisplayMode::Normal ? rows : 2 * rows;
}

QSize LaidOutSize(QSize picture, DisplayMode mode) {
    return {picture.width(), RowsShown(picture.height(), mode)};
}

void LayOutRows(const QImage& picture, DisplayMode mode, QImage& target) {
    if (picture.isNull() || picture.format() != QImage::Format_Indexed8 ||
        mode == DisplayMode::Normal) {
        target = picture;
        return;
    }
    const QSize size = LaidOutSize(picture.size(), mode);
    if (target.size() != size || target.format() != QImage::Format_Indexed8)
        target = QImage(size, QImage::Format_Indexed8);
    // When the new image cannot be made, the target stays null and nothing is written.
    if (target.isNull())
        return;
    target.setColorTable(picture.colorTable());
    const auto rowBytes = static_cast<std::size_t>(picture.width());
    for (int y = 0; y < picture.height(); ++y) {
        const uchar* row = picture.constScanLine(y);
        std::memcpy(target.scanLine(2 * y), row, rowBytes);
        if (mode == DisplayMode::DoubleHeight)
            std::memcpy(target.scanLine(2 * y + 1), row, rowBytes);
        else
            std::memset(target.scanLine(2 * y + 1), 0, rowBytes);
    }
}

} // namespace orvane
