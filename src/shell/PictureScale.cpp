#include "PictureScale.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvane {
namespace {

constexpr int kTallNumerator = 6;
constexpr int kTallDenominator = 5;

int ScaledHeight(int height, int zoom, bool tallPixels) {
    const std::int64_t rows = static_cast<std::int64_t>(height) * zoom;
    if (!tallPixels)
        return static_cast<int>(rows);
    // Rounded to the nearest row.
    return static_cast<int>((rows * kTallNumerator * 2 + kTallDenominator) /
                            (2 * kTallDenominator));
}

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

void ScalePicture(const QImage& surface, int zoom, bool tallPixels, QImage& target) {
    const QSize size = ScaledSize(surface.size(), zoom, tallPixels);
    if (size.isEmpty() || surface.format() != QImage::Format_Indexed8)
        return;
    if (target.size() != size || target.format() != QImage::Format_RGB32)
        target = QImage(size, QImage::Format_RGB32);
    if (target.isNull())
        return;
    const Colours colours = ColoursOf(surface);
    const int width = surface.width();
    const int height = surface.height();
    const std::size_t rowBytes = static_cast<std::size_t>(size.width()) * 4;
    auto targetRow = [&target](int y) {
        return reinterpret_cast<std::uint32_t*>(target.scanLine(y));
    };

    if (!tallPixels) {
        for (int y = 0; y < height; ++y) {
            std::uint32_t* first = targetRow(y * zoom);
            WidenRow(surface.constScanLine(y), width, zoom, colours, first);
            for (int i = 1; i < zoom; ++i)
                std::memcpy(targetRow(y * zoom + i), first, rowBytes);
        }
        return;
    }

    // Target row j covers [j * height, (j + 1) * height) and surface row y
    // covers [y * rows, (y + 1) * rows), in units of 1 / (height * rows) of
    // the picture. A target row is never shorter than a surface row, so it
    // lies within one surface row or across the border of two.
    const int rows = size.height();
    std::vector<std::uint32_t> upper(static_cast<std::size_t>(size.width()));
    std::vector<std::uint32_t> lower(upper.size());
    int upperRow = -1;
    int lowerRow = -1;
    auto widened = [&](int y, std::vector<std::uint32_t>& buffer, int& holds) {
        if (holds != y) {
            WidenRow(surface.constScanLine(y), width, zoom, colours, buffer.data());
            holds = y;
        }
        return buffer.data();
    };
    for (int j = 0; j < rows; ++j) {
        const std::int64_t start = static_cast<std::int64_t>(j) * height;
        const std::int64_t end = start + height;
        const int y = static_cast<int>(start / rows);
        const std::int64_t border = static_cast<std::int64_t>(y + 1) * rows;
        if (end <= border || y + 1 >= height) {
            std::memcpy(targetRow(j), widened(y, upper, upperRow), rowBytes);
            continue;
        }
        const auto weight =
            static_cast<std::uint32_t>(((end - border) * 256 + height / 2) / height);
        const std::uint32_t* a = widened(y, upper, upperRow);
        const std::uint32_t* b = widened(y + 1, lower, lowerRow);
        MixRows(a, b, weight, size.width(), targetRow(j));
        // The next rows start in surface row y + 1: keep it as the upper row.
        std::swap(upper, lower);
        std::swap(upperRow, lowerRow);
    }
}

} // namespace orvane
