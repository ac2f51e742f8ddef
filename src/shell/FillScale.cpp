/*
 * Scales an 8-bit paletted picture to any size with sharp edges between pixel blocks. FillSize
 * picks the largest size that fits the area. Taps then works out, once per column and once per
 * row, which two neighbouring source pixels each output pixel blends and by how much. FillPicture
 * widens source rows through the column taps and blends pairs of widened rows through the row
 * taps. It keeps the two most recent widened rows so that each source row is widened about once.
 */
#include "FillScale.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace orvane {
namespace {

// Where an output column (or row) takes its colour from: a mix of two
// neighbouring source pixels, `weight` parts in 256 of the second.
struct Tap {
    int first;
    int second;
    std::uint32_t weight;
};

// Output pixel centres are pushed towards the nearest block edge, so only the output pixel that
// straddles an edge gets a mix. For example, with source 2 and target 5, flat is 0.3: pixels 0, 1,
// 3 and 4 take one source pixel with weight 0, and pixel 2 lands at between 0.5, giving {0, 1,
// 128}, an even mix.
std::vector<Tap> Taps(int source, int target) {
    std::vector<Tap> taps(static_cast<std::size_t>(std::max(target, 0)));
    const double scale = static_cast<double>(target) / source;
    // Inside a block the colour is flat; it changes over one output pixel
    // around each block's edge.
    const double flat = std::max(0.0, 0.5 - 0.5 / scale);
    for (int i = 0; i < target; ++i) {
        const double at = (i + 0.5) / scale; // in source pixels
        const double whole = std::floor(at);
        const double fromCentre = at - whole - 0.5;
        const double moved =
            whole + (fromCentre - std::clamp(fromCentre, -flat, flat)) * scale + 0.5;
        const double between = moved - 0.5; // from the first pixel's centre
        const double first = std::floor(between);
        const auto weight = static_cast<std::uint32_t>(std::lround((between - first) * 256.0));
        // Clamping keeps the edge taps inside the source. Past either end, both taps name the same
        // pixel.
        const int a = std::clamp(static_cast<int>(first), 0, source - 1);
        const int b = std::clamp(static_cast<int>(first) + 1, 0, source - 1);
        // When rounding gives 256, the output pixel is the second pixel alone, so weight stays
        // below 256 for Mix.
        taps[static_cast<std::size_t>(i)] = weight >= 256 ? Tap{b, b, 0} : Tap{a, b, weight};
    }
    return taps;
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
    if (weight == 0 || a == b)
        return a;
    const std::uint32_t keep = 256 - weight;
    // Red and blue are blended together in their own bytes. Because keep + weight is 256, the sum
    // stays at most 0xFF00FF00 and never overflows 32 bits. With red 255 against 0 at weight 128,
    // red becomes 127.
    const std::uint32_t redBlue = ((a & 0xFF00FFu) * keep + (b & 0xFF00FFu) * weight) >> 8;
    const std::uint32_t green = ((a & 0x00FF00u) * keep + (b & 0x00FF00u) * weight) >> 8;
    return 0xFF000000u | (redBlue & 0xFF00FFu) | (green & 0x00FF00u);
}

} // namespace

QSize FillSize(QSize surface, QSize area, bool tallPixels) {
    if (surface.isEmpty() || area.isEmpty())
        return {};
    // Tall pixels stretch the height by 6/5. For example, 320x200 in 1920x1080 gives height 240
    // and scale min(6, 4.5) = 4.5, so the result is 1440x1080.
    const double height = surface.height() * (tallPixels ? 1.2 : 1.0);
    const double scale =
        std::min(area.width() / static_cast<double>(surface.width()), area.height() / height);
    const int width =
        std::clamp(static_cast<int>(std::lround(surface.width() * scale)), 1, area.width());
    const int rows = std::clamp(static_cast<int>(std::lround(height * scale)), 1, area.height());
    return {width, rows};
}

void FillPicture(const QImage& surface, QSize size, QImage& target) {
    if (surface.isNull() || size.isEmpty() || surface.format() != QImage::Format_Indexed8)
        return;
    if (target.size() != size || target.format() != QImage::Format_RGB32)
        target = QImage(size, QImage::Format_RGB32);
    if (target.isNull())
        return;
    // Colour-table entries the table lacks stay zero.
    std::uint32_t colours[256] = {};
    const QList<QRgb> table = surface.colorTable();
    for (int i = 0; i < 256 && i < table.size(); ++i)
        colours[i] = 0xFF000000u | table[i];
    const std::vector<Tap> columns = Taps(surface.width(), size.width());
    const std::vector<Tap> rows = Taps(surface.height(), size.height());
    std::vector<std::uint32_t> upper(columns.size());
    std::vector<std::uint32_t> lower(columns.size());
    // One source row widened once; it is reused while the rows stay the same.
    auto widen = [&](int row, std::vector<std::uint32_t>& out) {
        const std::uint8_t* source = surface.constScanLine(row);
        for (std::size_t x = 0; x < columns.size(); ++x)
            out[x] = Mix(colours[source[columns[x].first]], colours[source[columns[x].second]],
                         columns[x].weight);
    };
    int upperRow = -1;
    int lowerRow = -1;
    for (int y = 0; y < size.height(); ++y) {
        const Tap& tap = rows[static_cast<std::size_t>(y)];
        // Moving down, the next row's first source row is often the previous lower one, so the two
        // buffers are swapped instead of widening that row again.
        if (tap.first != upperRow) {
            if (tap.first == lowerRow)
                std::swap(upper, lower), std::swap(upperRow, lowerRow);
            else
                widen(tap.first, upper), upperRow = tap.first;
        }
        auto* out = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        // With weight 0 the lower row is never needed, so it is neither widened nor read.
        if (tap.weight == 0) {
            std::copy(upper.begin(), upper.end(), out);
            continue;
        }
        if (tap.second != lowerRow)
            widen(tap.second, lower), lowerRow = tap.second;
        for (std::size_t x = 0; x < columns.size(); ++x)
            out[x] = Mix(upper[x], lower[x], tap.weight);
    }
}

} // namespace orvane
