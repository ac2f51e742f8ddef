#include "VideoEncoder.h"

#include <algorithm>
#include <cstdint>
#include <span>

namespace orvane::encoder {
namespace {

constexpr int kMaxItemPixels = 128;
constexpr std::size_t kMaxSubRunPairs = 127;
constexpr std::uint8_t kSubRunMarker = 0xFF;
// Unchanged pixels between two changed ones cost less copied than skipped
// (a skip item plus a new copy item) up to this length.
constexpr int kGapWorthCopying = 2;
// Raw data this many times the size of the line runs' is not worth packing.
constexpr std::size_t kRawWorthPacking = 4;
// Candidates tried per position when packings are only being compared.
constexpr std::size_t kQuickChain = 4;

// A sub-run of the pixels `q`: marker, an odd lead pixel, then pair items.
Bytes EncodeSubRun(std::span<const std::uint8_t> q) {
    Bytes out{kSubRunMarker};
    std::size_t i = 0;
    if (q.size() % 2 == 1)
        out.push_back(q[i++]);
    const std::size_t pairs = (q.size() - i) / 2;
    // The decoder reads at least one item even when no pair is owed.
    if (pairs == 0) {
        out.push_back(0x80);
        return out;
    }
    auto samePair = [&](std::size_t a, std::size_t b) {
        return q[i + 2 * a] == q[i + 2 * b] && q[i + 2 * a + 1] == q[i + 2 * b + 1];
    };
    auto repeatsAt = [&](std::size_t t) {
        std::size_t r = 1;
        while (t + r < pairs && r < kMaxSubRunPairs && samePair(t, t + r))
            ++r;
        return r;
    };
    std::size_t t = 0;
    while (t < pairs) {
        const std::size_t r = repeatsAt(t);
        if (r >= 2) {
            out.push_back(static_cast<std::uint8_t>(r));
            out.push_back(q[i + 2 * t]);
            out.push_back(q[i + 2 * t + 1]);
            t += r;
            continue;
        }
        std::size_t k = 1;
        while (t + k < pairs && k < kMaxSubRunPairs && repeatsAt(t + k) < 2)
            ++k;
        out.push_back(static_cast<std::uint8_t>(0x80 | k));
        const auto* first = q.data() + i + 2 * t;
        out.insert(out.end(), first, first + 2 * k);
        t += k;
    }
    return out;
}

// One copy item of 1..128 pixels.
void EncodeCopy(Bytes& out, std::span<const std::uint8_t> q, VideoMethod method) {
    out.push_back(static_cast<std::uint8_t>(0x80 | (q.size() - 1)));
    if (method == VideoMethod::LineRunsWithSubRuns) {
        Bytes sub = EncodeSubRun(q);
        // A plain copy starting with 0xFF would read as a sub-run.
        if (q[0] == kSubRunMarker || sub.size() < q.size()) {
            Append(out, sub);
            return;
        }
    }
    out.insert(out.end(), q.begin(), q.end());
}

void EncodeLine(Bytes& out, std::span<const std::uint8_t> now, const std::uint8_t* before,
                VideoMethod method) {
    const int width = static_cast<int>(now.size());
    auto changed = [&](int x) {
        return before == nullptr || now[static_cast<std::size_t>(x)] != before[x];
    };
    int x = 0;
    while (x < width) {
        if (!changed(x)) {
            int end = x;
            while (end < width && !changed(end))
                ++end;
            for (int n; (n = std::min(end - x, kMaxItemPixels)) > 0; x += n)
                out.push_back(static_cast<std::uint8_t>(n - 1));
            continue;
        }
        // The changed stretch, swallowing short unchanged gaps inside it.
        int end = x;
        for (;;) {
            while (end < width && changed(end))
                ++end;
            int gapEnd = end;
            while (gapEnd < width && !changed(gapEnd))
                ++gapEnd;
            if (gapEnd == width || gapEnd - end > kGapWorthCopying)
                break;
            end = gapEnd;
        }
        for (int n; (n = std::min(end - x, kMaxItemPixels)) > 0; x += n)
            EncodeCopy(out, now.subspan(static_cast<std::size_t>(x), static_cast<std::size_t>(n)),
                       method);
    }
}

// MakeVideoData's result when it is shorter than `limit` bytes, else nothing;
// `longestMatch` as PackLZBelow's.
std::optional<Bytes> MakeVideoDataBelow(VideoMethod method, const Bytes& methodData,
                                        std::optional<LZMode> packing, const LZOptions& lz,
                                        std::size_t limit, std::size_t* longestMatch = nullptr) {
    if (!packing) {
        if (1 + methodData.size() >= limit)
            return std::nullopt;
        return MakeVideoData(method, methodData);
    }
    // The method byte comes first.
    std::optional<Bytes> packed = PackLZBelow(methodData, *packing, lz, limit - 1, longestMatch);
    if (!packed)
        return std::nullopt;
    Bytes out{vmd::MethodByte(method, true)};
    Append(out, *packed);
    return out;
}

} // namespace

Picture::Picture(int w, int h, std::uint8_t fill)
    : width(w), height(h), pixels(static_cast<std::size_t>(w) * static_cast<std::size_t>(h), fill) {
}

Rect Rect::Whole(const Picture& p) {
    return {0, 0, static_cast<std::uint16_t>(p.width - 1),
            static_cast<std::uint16_t>(p.height - 1)};
}

std::optional<Rect> ChangedRect(const Picture& before, const Picture& now) {
    int left = now.width, top = now.height, right = -1, bottom = -1;
    for (int y = 0; y < now.height; ++y)
        for (int x = 0; x < now.width; ++x)
            if (now.At(x, y) != before.At(x, y)) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    if (right < 0)
        return std::nullopt;
    return Rect{static_cast<std::uint16_t>(left), static_cast<std::uint16_t>(top),
                static_cast<std::uint16_t>(right), static_cast<std::uint16_t>(bottom)};
}

Bytes EncodeMethodData(VideoMethod method, const Picture& now, const Rect& rect,
                       const Picture* before) {
    Bytes out;
    const auto width = static_cast<std::size_t>(rect.Width());
    for (int y = rect.top; y <= rect.bottom; ++y) {
        const std::size_t rowStart =
            static_cast<std::size_t>(y) * static_cast<std::size_t>(now.width) + rect.left;
        std::span<const std::uint8_t> line(now.pixels.data() + rowStart, width);
        if (method == VideoMethod::Raw) {
            out.insert(out.end(), line.begin(), line.end());
            continue;
        }
        const std::uint8_t* old = before != nullptr ? before->pixels.data() + rowStart : nullptr;
        EncodeLine(out, line, old, method);
    }
    return out;
}

Bytes MakeVideoData(VideoMethod method, const Bytes& methodData, std::optional<LZMode> packing,
                    const LZOptions& lz) {
    Bytes out{vmd::MethodByte(method, packing.has_value())};
    if (!packing) {
        Append(out, methodData);
        return out;
    }
    Append(out, PackLZ(methodData, *packing, lz));
    return out;
}

VideoChoice EncodeSmallest(const Picture& now, const Rect& rect, const Picture& before,
                           const LZOptions& lz) {
    // The candidates are packed with a short search, which ranks them as a
    // full one would; only the winner is packed with the full search.
    LZOptions quick = lz;
    quick.chainLimit = std::min<std::size_t>(lz.chainLimit, kQuickChain);
    quick.lazy = false;
    VideoChoice best;
    Bytes bestMethodData;
    Bytes lineRuns;
    for (VideoMethod method :
         {VideoMethod::LineRuns, VideoMethod::Raw, VideoMethod::LineRunsWithSubRuns}) {
        Bytes methodData = EncodeMethodData(method, now, rect, &before);
        // Method 3 data without a single sub-run is method 1's: it packs the
        // same, and the tie goes to method 1.
        if (method == VideoMethod::LineRuns)
            lineRuns = methodData;
        else if (method == VideoMethod::LineRunsWithSubRuns && methodData == lineRuns)
            continue;
        // Set when this data's plain packing won and the extended one would
        // only add its marker to the same items.
        bool extendedCannotWin = false;
        for (std::optional<LZMode> packing : {std::optional<LZMode>{}, std::optional{LZMode::Plain},
                                              std::optional{LZMode::Extended}}) {
            if (packing == LZMode::Extended && extendedCannotWin)
                continue;
            // A packed stream costs its length field and a flag byte per eight
            // items: below that size packing cannot win.
            if (packing && methodData.size() < 8)
                continue;
            // Raw pixels of a rectangle that is mostly unchanged carry what
            // the line runs skip: packing cannot make up for that much.
            if (packing && method == VideoMethod::Raw &&
                methodData.size() > kRawWorthPacking * lineRuns.size())
                continue;
            std::size_t longest = 0;
            std::optional<Bytes> data =
                MakeVideoDataBelow(method, methodData, packing, quick,
                                   best.data.empty() ? SIZE_MAX : best.data.size(), &longest);
            if (data && packing == LZMode::Plain)
                extendedCannotWin = ExtendedIsPlainAndMarker(methodData, longest);
            if (data) {
                best = {method, packing, std::move(*data)};
                bestMethodData = methodData;
            }
        }
    }
    if (best.packing && (lz.chainLimit > quick.chainLimit || lz.lazy)) {
        if (std::optional<Bytes> full =
                MakeVideoDataBelow(best.method, bestMethodData, best.packing, lz, best.data.size()))
            best.data = std::move(*full);
    }
    return best;
}

Bytes EncodeVideo(VideoMethod method, const Picture& now, const Rect& rect, const Picture* before,
                  std::optional<LZMode> packing) {
    return MakeVideoData(method, EncodeMethodData(method, now, rect, before), packing);
}

} // namespace orvane::encoder
