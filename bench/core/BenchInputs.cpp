/*
 * Builds the benchmark's synthetic pictures, palette and movie. ScenePicture paints a fixed
 * landscape, then the cloud, ball and ticker, whose places depend on the frame number.
 * ScenePalette colours the index ranges the picture uses. BuildMovie encodes kMovieFrames such
 * frames with stereo sound through MovieBuilder: the whole picture first, then parts made against
 * the previous picture. MovieFile writes the bytes once to a file, and MoviePath and MovieFileSize
 * both reach that file through one static, so the first call of either pays for building and
 * writing the movie.
 */
#include "BenchInputs.h"

#include "AudioEncoder.h"
#include "MovieBuilder.h"
#include "OutputFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <optional>
#include <stdexcept>
#include <unistd.h>
#include <vector>

namespace orvane::bench {

namespace {

using testing::Picture;

// Sky rows lie above GroundLine, which swings around this row; the ticker covers rows kTickerTop
// to kTickerBottom inclusive.
constexpr int kHorizon = 200;
constexpr int kTickerTop = 290;
constexpr int kTickerBottom = 310;

// Mixes the coordinates and a salt into 32 bits. Equal arguments always give equal values, so
// every texture is the same on every frame and every run, and different salts keep the textures
// apart.
std::uint32_t Hash(std::uint32_t x, std::uint32_t y, std::uint32_t salt) {
    std::uint32_t h = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    return h;
}

// 4x4 ordered dither: the 256-colour artist's way of drawing a smooth ramp.
constexpr int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};

// Rounds value down or up by position: the fraction times 16 is compared with the cell's
// threshold. A fraction of 0.5 gives 8, which beats the eight thresholds below 8, so half of each
// 4x4 block takes base + 1.
std::uint8_t Dithered(double value, int x, int y) {
    const double base = std::floor(value);
    const double frac = value - base;
    const int step = frac * 16.0 > kBayer[y & 3][x & 3] ? 1 : 0;
    return static_cast<std::uint8_t>(static_cast<int>(base) + step);
}

// The two sines add at most 25 either way, so the ground starts between rows 175 and 225, the same
// on every frame.
int GroundLine(int x) {
    return kHorizon + static_cast<int>(18.0 * std::sin(x / 70.0) + 7.0 * std::sin(x / 23.0));
}

// Only pixels inside the clipped bounding box and within radius r are written.
void DrawBall(Picture& p, int cx, int cy, int r) {
    for (int y = std::max(0, cy - r); y <= std::min(kHeight - 1, cy + r); ++y) {
        for (int x = std::max(0, cx - r); x <= std::min(kWidth - 1, cx + r); ++x) {
            const int dx = x - cx;
            const int dy = y - cy;
            if (dx * dx + dy * dy > r * r)
                continue;
            // Lit from the upper left: 32 reds from the rim to the highlight.
            const double lx = (dx + r * 0.4) / r;
            const double ly = (dy + r * 0.4) / r;
            const double shade = std::clamp(1.0 - std::sqrt(lx * lx + ly * ly) / 1.4, 0.0, 1.0);
            // Shades above 0.92 become the single highlight index 255; the rest are dithered into
            // 96 + shade * 31, the red ramp of ScenePalette.
            p.At(x, y) = shade > 0.92 ? 255 : Dithered(96 + shade * 31.0, x, y);
        }
    }
}

// Fills an ellipse reaching 90 pixels left and right and 26 up and down from (cx, cy), its edge
// made uneven by a bump of up to 0.15 in the ellipse measure e. Pixels off the picture are
// skipped, so the cloud may drift past the right edge.
void DrawCloud(Picture& p, int cx, int cy) {
    for (int y = cy - 26; y <= cy + 26; ++y) {
        for (int x = cx - 90; x <= cx + 90; ++x) {
            if (x < 0 || x >= kWidth || y < 0 || y >= kHeight)
                continue;
            const double e = std::pow((x - cx) / 90.0, 2) + std::pow((y - cy) / 26.0, 2);
            const double bump = 0.15 * std::sin(x / 9.0) * std::sin(y / 5.0);
            if (e > 1.0 + bump)
                continue;
            // Greyer toward the centre: at e = 0 grey is 12 plus 0 to 3 of noise. Near the edge (1
            // - e) * 12 is about 0 or below, and the clamp keeps indices in 160 to 175.
            const int grey =
                static_cast<int>((1.0 - e) * 12.0) +
                static_cast<int>(
                    Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 7) & 3);
            p.At(x, y) = static_cast<std::uint8_t>(160 + std::clamp(grey, 0, 15));
        }
    }
}

// A scrolling line of "text": glyphs of 6x9 cells from a hash, 4 pixels a frame.
void DrawTicker(Picture& p, int frame) {
    // Glyph columns are 8 pixels wide, 6 inked and 2 blank, and adding 4 * frame to x moves the
    // text 4 pixels left each frame.
    for (int y = kTickerTop; y <= kTickerBottom; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int u = x + 4 * frame;
            const int glyph = u / 8;
            const int gx = u % 8;
            // Ink rows start 5 rows below kTickerTop, so the 9 glyph rows are rows 295 to 303.
            // Each glyph whose number leaves 6 mod 7 stays blank, like a space between words.
            const int gy = y - kTickerTop - 5;
            bool ink = false;
            if (gx < 6 && gy >= 0 && gy < 9 && glyph % 7 != 6) {
                // About three in four cells of a glyph take ink, chosen by the low two bits of the
                // hash.
                ink = (Hash(static_cast<std::uint32_t>(glyph),
                            static_cast<std::uint32_t>(gx * 16 + gy), 3) &
                       3) != 0;
            }
            p.At(x, y) = ink ? 254 : 210;
        }
    }
}

} // namespace

// Each later layer overwrites the earlier ones, so the sun and rock lie under the cloud, the ball
// and the ticker.
Picture ScenePicture(int frame) {
    Picture p(kWidth, kHeight);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const int ground = GroundLine(x);
            if (y < ground) {
                // 47 * y / kHorizon climbs from 0 at the top by about a quarter index per row, and
                // Dithered spreads each fraction over the Bayer cells.
                p.At(x, y) = Dithered(47.0 * y / kHorizon, x, y); // sky
            } else {
                // Far to near greens, with a grainy texture.
                const double depth = std::min(31.0, 31.0 * (y - ground) / (kHeight - kHorizon));
                const std::uint32_t h =
                    Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 1);
                // One pixel in four, by the hash's low bits, shifts by -1 to +2; the clamp keeps
                // the result in indices 64 to 95.
                const int grain = (h & 3) == 0 ? static_cast<int>(h >> 8 & 3) - 1 : 0;
                p.At(x, y) = static_cast<std::uint8_t>(
                    64 + std::clamp(static_cast<int>(depth) + grain, 0, 31));
            }
        }
    }
    // A rock face of 16 shades of noise: the part no LZ coder packs well.
    for (int y = 230; y < 285; ++y) {
        for (int x = 460; x < 600; ++x) {
            p.At(x, y) = static_cast<std::uint8_t>(
                176 + (Hash(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 5) & 15));
        }
    }
    // The sun, flat with a one-shade rim.
    for (int y = 40; y < 110; ++y) {
        for (int x = 480; x < 560; ++x) {
            // Squared distance from (520, 75): inside radius 30 is index 128, and the ring out to
            // 34 is 129.
            const int d2 = (x - 520) * (x - 520) + (y - 75) * (y - 75);
            if (d2 < 34 * 34)
                p.At(x, y) = d2 < 30 * 30 ? 128 : 129;
        }
    }
    DrawCloud(p, 120 + 2 * frame, 60);
    // The ball moves 9 pixels right per frame and wraps after 440. by reduces to 100 + |90
    // sin(0.25 frame)|, so the centre bounces between rows 100 and 190, and with radius 34 the
    // ball crosses the horizon.
    const int bx = 60 + (9 * frame) % 440;
    const int by = 130 + static_cast<int>(std::abs(90.0 * std::sin(frame * 0.25))) - 90 + 60;
    DrawBall(p, bx, by, 34);
    DrawTicker(p, frame);
    return p;
}

// Components are 6-bit, clamped to 0..63. Every index starts on a grey ramp of i / 4. Sky indices
// 0 to 47, greens 64 to 95 and reds 96 to 127 are then overwritten. shift adds only to the sky's
// red, so shift 2 makes index 0 (12, 20, 63) instead of (10, 20, 63).
testing::Palette ScenePalette(int shift) {
    testing::Palette pal{};
    auto set = [&](int i, int r, int g, int b) {
        pal[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>(std::clamp(r, 0, 63));
        pal[static_cast<std::size_t>(i) * 3 + 1] = static_cast<std::uint8_t>(std::clamp(g, 0, 63));
        pal[static_cast<std::size_t>(i) * 3 + 2] = static_cast<std::uint8_t>(std::clamp(b, 0, 63));
    };
    for (int i = 0; i < 256; ++i)
        set(i, i / 4, i / 4, i / 4);
    for (int i = 0; i < 48; ++i)
        set(i, 10 + i / 2 + shift, 20 + i / 2, 63 - i / 4);
    for (int i = 0; i < 32; ++i)
        set(64 + i, 5 + i / 3, 20 + i, 5 + i / 4);
    for (int i = 0; i < 32; ++i)
        set(96 + i, 20 + i, i / 3, i / 4);
    return pal;
}

namespace {

// Returns frames interleaved left-right pairs starting at absolute sample first, so calls with
// first advanced by frames continue one waveform without a jump. Left is 440 Hz and right 660 Hz
// under a slow envelope, both over 110 Hz; the peak of 7000 + 3000 = 10000 fits int16.
std::vector<std::int16_t> Music(std::size_t frames, std::size_t first) {
    std::vector<std::int16_t> s(2 * frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(first + i) / 22050.0;
        const double env = 0.5 + 0.5 * std::sin(t * 3.0);
        const double left = 7000.0 * env * std::sin(2 * std::numbers::pi * 440.0 * t) +
                            3000.0 * std::sin(2 * std::numbers::pi * 110.0 * t);
        const double right = 7000.0 * env * std::sin(2 * std::numbers::pi * 660.0 * t) +
                             3000.0 * std::sin(2 * std::numbers::pi * 110.0 * t);
        s[2 * i] = static_cast<std::int16_t>(left);
        s[2 * i + 1] = static_cast<std::int16_t>(right);
    }
    return s;
}

// Copies rows [top, bottom] of `now` over a copy of `before`: comparing the
// two finds what changed inside that band only.
Picture WithBandOf(const Picture& before, const Picture& now, int top, int bottom) {
    Picture out = before;
    for (int y = 0; y < kHeight; ++y) {
        if (y >= top && y <= bottom)
            continue;
        std::copy_n(&now.pixels[static_cast<std::size_t>(y) * kWidth], kWidth,
                    &out.pixels[static_cast<std::size_t>(y) * kWidth]);
    }
    return out;
}

// kSlice of 2205 samples at 22050 Hz is a tenth of a second, one slice per frame. Frame 0 fills
// all kSlots slots with InitialAudioPart and carries the whole picture. Each later frame adds one
// slice, and sample advances 2205 per slice, so frame 1's slice starts at sample 8820.
testing::Bytes BuildMovie() {
    using namespace testing;
    constexpr std::uint16_t kSlice = 2205;
    constexpr std::uint16_t kSlots = 4;
    SoundFormat sound;
    sound.layout = SoundLayout::Stereo16;
    sound.sampleRate = 22050;
    sound.sliceSize = kSlice;
    sound.sliceCount = kSlots;

    MovieBuilder b;
    b.SetSize(kWidth, kHeight).SetPalette(ScenePalette()).SetSound(sound);
    std::size_t sample = 0;
    auto slice = [&] {
        Bytes s = EncodeStereo16Slice(Music(kSlice, sample));
        sample += kSlice;
        return s;
    };
    Picture before;
    for (int f = 0; f < kMovieFrames; ++f) {
        std::vector<Part> parts;
        if (f == 0) {
            std::vector<Bytes> slices;
            for (int i = 0; i < kSlots; ++i)
                slices.push_back(slice());
            parts.push_back(InitialAudioPart(0, slices));
        } else {
            parts.push_back(AudioSlicePart(slice()));
        }
        const Picture now = ScenePicture(f);
        if (f == 0) {
            parts.push_back(VideoPart(Rect::Whole(now),
                                      EncodeVideo(VideoMethod::LineRunsWithSubRuns, now,
                                                  Rect::Whole(now), nullptr, LZMode::Extended)));
        } else {
            // Sky (cloud, ball), ground (ball) and ticker, each as its own part.
            struct Strip {
                int top, bottom;
                VideoMethod method;
                std::optional<LZMode> packing;
            };
            // The sky band is LZ-packed in extended mode, and the ground band is not packed. The
            // ticker rows are coded as LineRuns and packed in plain mode.
            const Strip bands[] = {
                {0, kHorizon - 1, VideoMethod::LineRunsWithSubRuns, LZMode::Extended},
                {kHorizon, kTickerTop - 1, VideoMethod::LineRunsWithSubRuns, std::nullopt},
                {kTickerTop, kHeight - 1, VideoMethod::LineRuns, LZMode::Plain}};
            for (const auto& band : bands) {
                const Picture mixed = WithBandOf(before, now, band.top, band.bottom);
                // A band adds a part only when ChangedRect returns a rectangle, and that part is
                // encoded against before.
                if (auto rect = ChangedRect(before, mixed)) {
                    parts.push_back(VideoPart(
                        *rect, EncodeVideo(band.method, now, *rect, &before, band.packing)));
                }
            }
            // From frame 8, every eighth frame adds a part with no picture data carrying a palette
            // with shift f / 8. Frames 8 to 40 shift the sky's red by 1 to 5.
            if (f % 8 == 0) {
                const Palette pal = ScenePalette(f / 8);
                parts.push_back(VideoPart(Rect::Whole(now), {}, &pal));
            }
        }
        b.AddFrame(std::move(parts));
        // The next frame's parts are made against this picture, so this assignment must follow the
        // band loop.
        before = now;
    }
    return b.Build();
}

struct MovieFile {
    std::string path;
    std::size_t size = 0;
    MovieFile() {
        // /dev/shm is used when it is a directory, otherwise the system temp folder; the
        // error_code overload keeps a failed check from throwing.
        std::filesystem::path dir = "/dev/shm";
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec))
            dir = std::filesystem::temp_directory_path();
        // The process id in the name keeps concurrent benchmark processes from sharing one file.
        path = (dir / ("orvane-bench-" + std::to_string(getpid()) + ".vmd")).string();
        const testing::Bytes bytes = BuildMovie();
        size = bytes.size();
        // A failed write throws, so MoviePath never hands out a path without its file.
        if (const Result<> written = WriteWholeFile(path, bytes); !written)
            throw std::runtime_error(written.Error().Message());
    }
    ~MovieFile() { std::remove(path.c_str()); }
};

// The function-local static is built once, on the first call, even with concurrent callers. It is
// destroyed at normal exit, and its destructor removes the file.
const MovieFile& TheMovie() {
    static const MovieFile movie;
    return movie;
}

} // namespace

const std::string& MoviePath() {
    return TheMovie().path;
}
std::size_t MovieFileSize() {
    return TheMovie().size;
}

} // namespace orvane::bench
