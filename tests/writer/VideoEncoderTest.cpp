// Pictures coded by the video encoders, in every method and packing, decode
// through a whole movie into exactly the picture that was coded.
#include "VideoEncoder.h"
#include "DecodedMovie.h"
#include "MovieBuilder.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace orvane::testing {
namespace {

constexpr int kW = 300; // wider than one line item (128 pixels)
constexpr int kH = 24;

// About one pixel in eight is 255, when the first draw is divisible by 8; every other pixel is a
// second draw cut to a byte. The same seed always gives the same picture.
Picture Noise(unsigned seed) {
    std::mt19937 rng(seed);
    Picture p(kW, kH);
    for (auto& v : p.pixels)
        v = static_cast<std::uint8_t>(rng() % 8 == 0 ? 255 : rng());
    return p;
}

// Two-colour dither and flat bands: pairs that repeat, which sub-runs code well.
Picture Bands() {
    // The top half (rows 0 to 11) alternates 255 and 17 along each row, shifted by one pixel per
    // row. The bottom half rises by one every 37 pixels from 40, so x = 299 gives 48.
    Picture p(kW, kH);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            p.At(x, y) =
                static_cast<std::uint8_t>(y < kH / 2 ? ((x + y) % 2 ? 255 : 17) : 40 + x / 37);
    return p;
}

// `base` with changes scattered over it: single pixels and short runs, many
// of them starting with colour 255, and one changed block.
Picture Changed(const Picture& base, unsigned seed) {
    std::mt19937 rng(seed);
    Picture p = base;
    for (int i = 0; i < 60; ++i) {
        // x stays below kW - 8, so a run of up to 7 pixels ends by x + 6 = 297 at most and never
        // passes the row's end.
        const int x = static_cast<int>(rng() % (kW - 8)), y = static_cast<int>(rng() % kH);
        const int len = 1 + static_cast<int>(rng() % 7);
        for (int k = 0; k < len; ++k)
            p.At(x + k, y) = k == 0 && i % 2 == 0 ? 255 : static_cast<std::uint8_t>(rng());
    }
    // The block covers rows 5 to 14 and columns 140 to 289, and every third column in it is 255.
    for (int y = 5; y < 15; ++y)
        for (int x = 140; x < 290; ++x)
            p.At(x, y) = static_cast<std::uint8_t>(x % 3 == 0 ? 255 : y);
    return p;
}

// A movie whose frame 0 draws `before` raw and whose frame 1 draws `videoData` for `rect`.
Bytes TwoFrameMovie(const Picture& before, const Rect& rect, const Bytes& videoData) {
    MovieBuilder movie;
    movie.SetSize(kW, kH);
    const Rect whole = Rect::Whole(before);
    // Frame 0 draws all of `before`, so frame 1's part can rely on it whenever unchanged pixels
    // are skipped.
    movie.AddFrame({VideoPart(whole, EncodeVideo(VideoMethod::Raw, before, whole))});
    movie.AddFrame({VideoPart(rect, videoData)});
    return movie.Build();
}

TEST(VideoEncoder, EveryMethodAndPackingDecodesToThePicture) {
    const struct {
        std::string name;
        Picture before;
        Picture now;
    } pictures[] = {
        {"noise", Noise(1), Changed(Noise(1), 2)},
        {"bands", Bands(), Changed(Bands(), 3)},
        {"all 255", Picture(kW, kH, 0), Picture(kW, kH, 255)},
    };
    const VideoMethod methods[] = {VideoMethod::LineRuns, VideoMethod::Raw,
                                   VideoMethod::LineRunsWithSubRuns};
    const std::optional<LZMode> packings[] = {std::nullopt, LZMode::Plain, LZMode::Extended};
    for (const auto& pic : pictures) {
        // .value() throws if before and now match; every picture pair here differs.
        const Rect changed = ChangedRect(pic.before, pic.now).value();
        for (VideoMethod method : methods) {
            for (const auto& packing : packings) {
                for (bool skipUnchanged : {false, true}) {
                    SCOPED_TRACE(pic.name + ", method " + std::to_string(static_cast<int>(method)) +
                                 ", packing " +
                                 std::to_string(packing ? static_cast<int>(*packing) : -1) +
                                 (skipUnchanged ? ", changed area" : ", whole picture"));
                    const Rect rect = skipUnchanged ? changed : Rect::Whole(pic.now);
                    // `before` is passed only when skipping, so the encoder may leave out pixels
                    // the two pictures share. Otherwise the part carries every pixel of rect.
                    const Bytes data = EncodeVideo(method, pic.now, rect,
                                                   skipUnchanged ? &pic.before : nullptr, packing);
                    // The first byte is the method number, with the top bit set when a packing is
                    // used.
                    EXPECT_EQ(data[0], static_cast<int>(method) | (packing ? 0x80 : 0));
                    const DecodedMovie decoded =
                        DecodeWholeMovie(TwoFrameMovie(pic.before, rect, data));
                    ASSERT_EQ(decoded.frames.size(), 2u);
                    // Frame 1's decoded pixels must equal `now`, whatever method, packing and
                    // rectangle were used.
                    EXPECT_EQ(decoded.frames[1], pic.now.pixels);
                }
            }
        }
    }
}

TEST(VideoEncoder, LineRunsSkipWhatIsUnchangedAndSubRunsCodeRepeatedPairs) {
    const Picture bands = Bands();
    const Rect whole = Rect::Whole(bands);
    // Nothing changed: every line is three skip items (128 + 128 + 44 pixels).
    const Bytes same = EncodeMethodData(VideoMethod::LineRuns, bands, whole, &bands);
    Bytes skips;
    // Each skip item holds its length minus one: 127 for 128 pixels and 43 for 44.
    for (int y = 0; y < kH; ++y)
        Append(skips, Bytes{127, 127, 43});
    EXPECT_EQ(same, skips);
    const std::size_t copies = EncodeMethodData(VideoMethod::LineRuns, bands, whole).size();
    const std::size_t subRuns =
        EncodeMethodData(VideoMethod::LineRunsWithSubRuns, bands, whole).size();
    // With sub-runs, the bands must code to less than a quarter of the plain line-run size.
    EXPECT_LT(subRuns * 4, copies);
}

TEST(VideoEncoder, SubRunCases) {
    // One line, all pixels changed: the exact method 3 items.
    const struct {
        std::string name;
        Bytes line;
        Bytes expected;
    } cases[] = {
        {"lone 255 is a one-pixel sub-run", {255}, {0x80, 0xFF, 0xFF, 0x80}},
        {"a short copy stays a copy", {1, 2, 3}, {0x82, 1, 2, 3}},
        {"a copy starting with 255 becomes a sub-run", {255, 1, 2}, {0x82, 0xFF, 255, 0x81, 1, 2}},
        {"repeated pairs", {7, 8, 7, 8, 7, 8, 7, 8}, {0x87, 0xFF, 4, 7, 8}},
        {"odd lead then repeated pairs", {9, 7, 8, 7, 8, 7, 8}, {0x86, 0xFF, 9, 3, 7, 8}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p(static_cast<int>(c.line.size()), 1);
        p.pixels = c.line;
        // No previous picture is given, so every pixel of the row is coded, and the bytes must
        // match the expected items exactly.
        EXPECT_EQ(EncodeMethodData(VideoMethod::LineRunsWithSubRuns, p, Rect::Whole(p)),
                  c.expected);
    }
}

} // namespace
} // namespace orvane::testing
