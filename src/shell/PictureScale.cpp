#include "PictureScale.h"

#include "picture/PixelScale.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvane {
namespace {

using Colours = std::array<std::uint32_t, 256>;

Colours ColoursOf(const QImage& surface) {
    Colours colours{};
    const QList<QRgb> table = surface.colorTable();
    for (int i = 0; i < 256; ++i)
        colours[static_cast<std::size_t>(i)] = 0xFF000000u | (i < table.size() ? table[i] : 0u);
    return colours;
}

// One surface row, each pixel `zoom` times, as 32-bit colours.
void WidenRow(const std::uint8_t* source, int width, int zoom, const Colours& colours,
              std::uint32_t* out) {
    switch (zoom) {
    case 1:
        for (int x = 0; x < width; ++x)
            out[x] = colours[source[x]];
        return;
    case 2:
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colours[source[x]];
            out[0] = c;
            out[1] = c;
            out += 2;
        }
        return;
    case 3:
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colours[source[x]];
            out[0] = c;
            out[1] = c;
            out[2] = c;
            out += 3;
        }
        return;
    default:
        for (int x = 0; x < width; ++x) {
            const std::uint32_t c = colours[source[x]];
            for (int i = 0; i < zoom; ++i)
                out[i] = c;
            out += zoom;
        }
        return;
    }
}

// out = a * (256 - weight) / 256 + b * weight / 256, per colour component.
void MixRows(const std::uint32_t* a, const std::uint32_t* b, std::uint32_t weight, int count,
             std::uint32_t* out) {
    const std::uint32_t keep = 256 - weight;
    for (int x = 0; x < count; ++x) {
        const std::uint32_t redBlue =
            (((a[x] & 0xFF00FFu) * keep + (b[x] & 0xFF00FFu) * weight) >> 8) & 0xFF00FFu;
        const std::uint32_t green =
            (((a[x] & 0x00FF00u) * keep + (b[x] & 0x00FF00u) * weight) >> 8) & 0x00FF00u;
        out[x] = 0xFF000000u | redBlue | green;
    }
}

} // namespace

QSize ScaledSize(QSize surface, int zoom, bool tallPixels) {
    if (surface.isEmpty() || zoom < 1)
        return {};
    return {surface.width() * zoom, ScaledHeight(surface.height(), zoom, tallPixels)};
}

int FitZoom(QSize surface, QSize area, bool tallPixels) {
    if (surface.isEmpty())
        return 1;
    int zoom = 1;
    while (true) {
        const QSize next = ScaledSize(surface, zoom + 1, tallPixels);
        if (next.width() > area.width() || next.height() > area.height())
            return zoom;
        ++zoom;
    }
}

bool CanDrawScaledInto(const QImage& target) {
    // Both keep a pixel as 0xAARRGGBB in a 32-bit word; an opaque colour is
    // the same word in either.
    return !target.isNull() && (target.format() == QImage::Format_RGB32 ||
                                target.format() == QImage::Format_ARGB32_Premultiplied);
}

void DrawScaled(const QImage& surface, int zoom, bool tallPixels, QImage& target, QPoint at,
                QRect clip) {
    const QSize size = ScaledSize(surface.size(), zoom, tallPixels);
    if (size.isEmpty() || surface.format() != QImage::Format_Indexed8 || !CanDrawScaledInto(target))
        return;
    const QRect visible = QRect(at, size) & target.rect() & clip;
    if (visible.isEmpty())
        return;
    const Colours colours = ColoursOf(surface);
    const int width = surface.width();
    const int height = surface.height();
    const int rows = size.height();
    const int firstColumn = visible.left() - at.x();
    const std::size_t copyBytes = static_cast<std::size_t>(visible.width()) * 4;

    // A surface row is widened once, into one of two buffers, and copied
    // into every target row it covers (only the visible columns). Rows are
    // asked for in rising order, so the buffer to reuse is the one holding
    // the lower row: the two a mixed row needs are always kept.
    const auto rowPixels = static_cast<std::size_t>(size.width());
    std::vector<std::uint32_t> buffers[2] = {std::vector<std::uint32_t>(rowPixels),
                                             std::vector<std::uint32_t>(rowPixels)};
    int holds[2] = {-1, -1};
    auto widened = [&](int y) -> const std::uint32_t* {
        for (int i = 0; i < 2; ++i)
            if (holds[i] == y)
                return buffers[i].data();
        const int i = holds[0] <= holds[1] ? 0 : 1;
        WidenRow(surface.constScanLine(y), width, zoom, colours, buffers[i].data());
        holds[i] = y;
        return buffers[i].data();
    };
    std::vector<std::uint32_t> mixed;
    // Picture row j covers [j * height, (j + 1) * height) and surface row y
    // covers [y * rows, (y + 1) * rows), in units of 1 / (height * rows) of
    // the picture. With tall pixels a picture row is never taller than a
    // surface row, so it lies within one surface row or across the border of
    // two, and then mixes the two by how much of each it covers.
    auto pictureRow = [&](int j) -> const std::uint32_t* {
        if (!tallPixels)
            return widened(j / zoom);
        const std::int64_t start = static_cast<std::int64_t>(j) * height;
        const std::int64_t end = start + height;
        const int y = static_cast<int>(start / rows);
        const std::int64_t border = static_cast<std::int64_t>(y + 1) * rows;
        if (end <= border || y + 1 >= height)
            return widened(y);
        const auto weight =
            static_cast<std::uint32_t>(((end - border) * 256 + height / 2) / height);
        const std::uint32_t* a = widened(y);
        const std::uint32_t* b = widened(y + 1);
        mixed.resize(rowPixels);
        MixRows(a, b, weight, size.width(), mixed.data());
        return mixed.data();
    };
    for (int ty = visible.top(); ty <= visible.bottom(); ++ty) {
        const std::uint32_t* row = pictureRow(ty - at.y());
        // Written in place, never detached: the target may be the window
        // system's buffer, whose pixels other images share.
        auto* line = reinterpret_cast<std::uint32_t*>(const_cast<uchar*>(target.constScanLine(ty)));
        std::memcpy(line + visible.left(), row + firstColumn, copyBytes);
    }
}

void ScalePicture(const QImage& surface, int zoom, bool tallPixels, QImage& target) {
    const QSize size = ScaledSize(surface.size(), zoom, tallPixels);
    if (size.isEmpty() || surface.format() != QImage::Format_Indexed8)
        return;
    if (target.size() != size || target.format() != QImage::Format_RGB32)
        target = QImage(size, QImage::Format_RGB32);
    DrawScaled(surface, zoom, tallPixels, target, QPoint(0, 0), target.rect());
}

} // namespace orvane
