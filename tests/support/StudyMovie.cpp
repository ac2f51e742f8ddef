/*
 * Builds a movie of a ball bouncing over a patterned ground, drawn into `now`, with `before`
 * holding the previous frame for the methods that code against it. After frame 0, only the
 * bounding box of the ball's old and new rectangles is repainted, coded and copied back into
 * `before`. SoundWriter turns slice numbers into payloads for ring slots, optionally reusing
 * cached payloads, and owns the one InterleavedEncoder that must see every slice and silence in
 * playing order. Frame 0 carries the initial audio part; each later frame carries one slice or a
 * silent slice. In the varied kind, video method and packing cycle with the frame number and the
 * palette changes on every fifth frame.
 */
#include "StudyMovie.h"

#include "AudioEncoder.h"
#include "MovieParts.h"
#include "VideoEncoder.h"

#include "container/VmdLayout.h"

#include <algorithm>
#include <optional>

namespace orvane::testing {

namespace {

// Fills the 768 bytes of 256 entries with 6-bit components (each below 64), all taken from j = (i
// + shift) % 256, so `shift` only moves colours between entries; e.g. shift 0, entry 1 gives 1,
// 10, 62.
Palette MakePalette(int shift) {
    Palette p{};
    for (int i = 0; i < 256; ++i) {
        const int j = (i + shift) % 256;
        p[static_cast<std::size_t>(3 * i)] = static_cast<std::uint8_t>(j % 64);
        p[static_cast<std::size_t>(3 * i + 1)] = static_cast<std::uint8_t>((j * 3 + 7) % 64);
        p[static_cast<std::size_t>(3 * i + 2)] = static_cast<std::uint8_t>(63 - j % 64);
    }
    return p;
}

// The ball's rectangle at frame f: it bounces between the edges.
Rect BallAt(const StudyMovieSpec& spec, int f) {
    // The size is clamped to the picture, so rangeX and rangeY are never negative; with the
    // defaults (24x16, ball 6) they are 18 and 10.
    const int size =
        std::min({spec.ballSize, static_cast<int>(spec.width), static_cast<int>(spec.height)});
    const int rangeX = spec.width - size;
    const int rangeY = spec.height - size;
    // A triangle wave: t runs modulo 2*range and reflects on the way back; e.g. range 18, frame 7
    // gives t = 21 and position 36 - 21 = 15. A range of 0 keeps the ball at 0 and avoids a modulo
    // by zero.
    auto bounce = [](int t, int range) {
        if (range <= 0)
            return 0;
        const int p = t % (2 * range);
        return p < range ? p : 2 * range - p;
    };
    // X moves 3 pixels a frame and Y 2, so the two axes bounce out of step.
    const int x = bounce(f * 3, rangeX);
    const int y = bounce(f * 2, rangeY);
    // Right and bottom are inclusive, hence the size - 1.
    return Rect{static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y),
                static_cast<std::uint16_t>(x + size - 1), static_cast<std::uint16_t>(y + size - 1)};
}

// A diagonal pattern with a jump every 8 columns; the value always stays below 120.
std::uint8_t Ground(int x, int y) {
    return static_cast<std::uint8_t>((x * 3 + y * 5 + (x / 8) * 11) % 120);
}

// Paints the ground over `r`, then the ball of frame f where it falls inside `r`.
void Paint(Picture& p, const StudyMovieSpec& spec, int f, const Rect& r) {
    // Every pixel of `r` is rewritten, so a ball left over from an earlier frame is covered by
    // ground wherever `r` reaches it.
    const Rect ball = BallAt(spec, f);
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x) {
            const bool inBall =
                x >= ball.left && x <= ball.right && y >= ball.top && y <= ball.bottom;
            p.At(x, y) = inBall ? static_cast<std::uint8_t>(128 + (f + x - y) % 120) : Ground(x, y);
        }
}

// The bounding box of both rectangles; it can include pixels that lie in neither.
Rect Union(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Sound: slice n's samples (int16, `count` of them), a wave that differs from
// slice to slice.
std::vector<std::int16_t> Samples(int n, std::size_t count) {
    // For n >= 0 each value lies in -12000..11994; the step between samples depends on n % 5, so
    // consecutive slices differ in pitch as well as start.
    std::vector<std::int16_t> s(count);
    for (std::size_t i = 0; i < count; ++i)
        s[i] = static_cast<std::int16_t>(
            ((n * 131 + static_cast<int>(i) * (n % 5 + 3) * 29) % 4000) * 6 - 12000);
    return s;
}

// Produces the sound payloads for BuildStudyMovie; one writer must serve a whole movie so that the
// interleaved encoder's state carries from slice to slice.
class SoundWriter {
  public:
    explicit SoundWriter(const StudyMovieSpec& spec) : spec_(spec), interleaved_(spec.sliceSize) {}

    // The payload of slice n going to ring slot `slot`.
    Bytes Slice(int n, int slot) {
        // Interleaved16 is never cached: each slice goes through interleaved_ in order. With
        // distinctSlices 32, slices 5 and 37 share cache entry 5, and the cached payload ignores
        // `slot`.
        if (spec_.distinctSlices <= 0 || spec_.sound == SoundLayout::Interleaved16)
            return Encode(n, slot);
        const auto k = static_cast<std::size_t>(n % spec_.distinctSlices);
        if (cache_.size() <= k)
            cache_.resize(k + 1);
        // An entry that encodes to an empty payload stays empty and is encoded again on each use.
        if (cache_[k].empty())
            cache_[k] = Encode(n, slot);
        return cache_[k];
    }
    // Only the interleaved encoder keeps state across slices, so only it is told which slot stays
    // silent.
    void Silent(int slot) {
        if (spec_.sound == SoundLayout::Interleaved16)
            interleaved_.SilentSlice(slot);
    }

  private:
    // Stereo layouts take 2 * sliceSize samples; 8-bit layouts pass each sample through
    // ToUnsigned8 first. Any other layout, such as None, yields an empty payload.
    Bytes Encode(int n, int slot) {
        const std::size_t s = spec_.sliceSize;
        switch (spec_.sound) {
        case SoundLayout::Mono8:
        case SoundLayout::Stereo8: {
            const auto v = Samples(n, spec_.sound == SoundLayout::Stereo8 ? 2 * s : s);
            Bytes raw;
            for (auto x : v)
                raw.push_back(ToUnsigned8(x));
            return EncodeRaw8Slice(raw);
        }
        case SoundLayout::Mono16:
            return EncodeMono16Slice(Samples(n, s));
        case SoundLayout::Stereo16:
            return EncodeStereo16Slice(Samples(n, 2 * s));
        case SoundLayout::Interleaved16:
            return interleaved_.EncodeSlice(slot, Samples(n, s));
        default:
            return {};
        }
    }

    // A reference: the spec must outlive the writer.
    const StudyMovieSpec& spec_;
    InterleavedEncoder interleaved_;
    std::vector<Bytes> cache_;
};

} // namespace

Bytes BuildStudyMovie(const StudyMovieSpec& spec) {
    MovieBuilder b;
    b.SetSize(spec.width, spec.height);
    b.SetPalette(MakePalette(0));
    const bool sound = spec.sound != SoundLayout::None;
    if (sound) {
        SoundFormat format;
        format.layout = spec.sound;
        format.sampleRate = spec.sampleRate;
        format.sliceSize = spec.sliceSize;
        format.sliceCount = spec.sliceCount;
        format.extraFlags = spec.extraFlags;
        b.SetSound(format);
    }
    SoundWriter audio(spec);
    const bool leading = (spec.extraFlags & vmd::kSoundLeadingSlice) != 0;
    // The slots coded in the initial audio part: the leading slice and the one-fewer bit each take
    // one away; e.g. 5 slots with both flags leaves 3.
    const int masked =
        spec.sliceCount - ((spec.extraFlags & vmd::kSoundOneFewer) ? 1 : 0) - (leading ? 1 : 0);

    Picture before(spec.width, spec.height);
    Picture now(spec.width, spec.height);
    const Rect whole = Rect::Whole(now);
    int slice = 0;
    for (int f = 0; f < spec.frames; ++f) {
        std::vector<Part> parts;
        if (sound && f == 0) {
            // A silent masked slice 1 in the varied kind.
            const std::uint32_t mask = spec.varied && masked > 2 ? 0x2u : 0u;
            std::vector<Bytes> payloads;
            if (leading)
                payloads.push_back(audio.Slice(slice++, 0));
            for (int j = 0; j < masked; ++j) {
                // The j < 32 test keeps the shift within the 32-bit mask.
                if (j < 32 && (mask >> j) & 1u)
                    audio.Silent(j);
                else
                    payloads.push_back(audio.Slice(slice++, j));
            }
            parts.push_back(InitialAudioPart(mask, payloads));
        } else if (sound) {
            // Later frames continue the ring after the initial slots; with 5 masked slots of 5,
            // frame 1 goes to slot 0 and frame 2 to slot 1.
            const int slot = (masked + f - 1) % spec.sliceCount;
            // Every sixth frame is silent, and the interleaved encoder is told so that its slot
            // stays in step.
            if (spec.varied && f % 6 == 0) {
                audio.Silent(slot);
                parts.push_back(SilentSlicePart());
            } else {
                parts.push_back(AudioSlicePart(audio.Slice(slice++, slot)));
            }
        }

        Rect rect = whole;
        if (f == 0) {
            Paint(now, spec, 0, whole);
        } else {
            // The union covers the ball's old place, so painting it also erases the previous ball.
            rect = Union(BallAt(spec, f - 1), BallAt(spec, f));
            Paint(now, spec, f, rect);
        }
        const Palette palette = MakePalette(f);
        // MakePalette(f) is built every frame but attached only when newPalette holds; the plain
        // kind never changes its palette.
        const bool newPalette = spec.varied && f > 0 && f % 5 == 0;
        if (!spec.varied) {
            // Frame 0 has no previous picture, so it is coded raw; later frames code only `rect`
            // as line runs against `before`.
            const auto method = f == 0 ? VideoMethod::Raw : VideoMethod::LineRuns;
            parts.push_back(VideoPart(
                rect, EncodeVideo(method, now, rect, f == 0 ? nullptr : &before, LZMode::Plain)));
        } else {
            static constexpr VideoMethod kMethods[] = {VideoMethod::LineRuns, VideoMethod::Raw,
                                                       VideoMethod::LineRunsWithSubRuns};
            static const std::optional<LZMode> kPacking[] = {std::nullopt, LZMode::Plain,
                                                             LZMode::Extended};
            // The method cycles each frame and the packing every three frames, so frames 0..8 give
            // all nine pairs, e.g. frame 4 is Raw with plain LZ. Raw gets no previous picture.
            const VideoMethod method = kMethods[f % 3];
            const auto packing = kPacking[(f / 3) % 3];
            parts.push_back(
                VideoPart(rect,
                          EncodeVideo(method, now, rect,
                                      method == VideoMethod::Raw ? nullptr : &before, packing),
                          newPalette ? &palette : nullptr));
        }
        // Only `rect` changed in `now`, so copying it keeps `before` equal to `now` everywhere.
        for (int y = rect.top; y <= rect.bottom; ++y)
            for (int x = rect.left; x <= rect.right; ++x)
                before.At(x, y) = now.At(x, y);
        b.AddFrame(std::move(parts));
    }
    return b.Build();
}

} // namespace orvane::testing
