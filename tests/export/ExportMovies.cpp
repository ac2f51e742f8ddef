/*
 * Builds the movies shared by the export tests. EveryMethodMovie copies each new picture from the
 * one before and refills part of it, so every later video part is encoded against its predecessor.
 * Together its frames cover raw and run methods, both LZ modes, a palette-only change, a
 * sound-only frame and a frame of two parts. PlainMovie makes small raw frames whose pixels depend
 * on a seed, so movies built with different seeds differ.
 */
#include "ExportMovies.h"

#include "AudioEncoder.h"
#include "MovieBuilder.h"
#include "VideoEncoder.h"

namespace orvane::testing {

namespace {

Palette MakePalette(int a, int b, int c) {
    Palette p{};
    for (int i = 0; i < 256; ++i) {
        // Each component is taken modulo 64, which keeps it in 0..63 whatever the multipliers.
        p[static_cast<std::size_t>(i) * 3] = static_cast<std::uint8_t>((i * a) % 64);
        p[static_cast<std::size_t>(i) * 3 + 1] = static_cast<std::uint8_t>((i * b + 5) % 64);
        p[static_cast<std::size_t>(i) * 3 + 2] = static_cast<std::uint8_t>((i * c + 9) % 64);
    }
    return p;
}

Bytes SliceSamples(int frame) {
    Bytes s(kEveryMethodSlotBytes);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::uint8_t>(frame * 20 + static_cast<int>(i % 13));
    return EncodeRaw8Slice(s);
}

void Fill(Picture& p, const Rect& r, int base) {
    // Bounds are inclusive, and base + (x + y) mod 3 gives each filled area three colours.
    for (int y = r.top; y <= r.bottom; ++y)
        for (int x = r.left; x <= r.right; ++x)
            p.At(x, y) = static_cast<std::uint8_t>(base + (x + y) % 3);
}

} // namespace

Bytes EveryMethodMovie() {
    const Palette a = MakePalette(1, 3, 7);
    const Palette b = MakePalette(5, 2, 11);
    SoundFormat sound;
    sound.layout = SoundLayout::Mono8;
    sound.sampleRate = 22050;
    sound.sliceSize = kEveryMethodSlotBytes;
    sound.sliceCount = 2;
    MovieBuilder movie;
    movie.SetSize(kEveryMethodWidth, kEveryMethodHeight).SetSound(sound);

    Picture p0(kEveryMethodWidth, kEveryMethodHeight);
    for (int y = 0; y < p0.height; ++y)
        for (int x = 0; x < p0.width; ++x)
            p0.At(x, y) = static_cast<std::uint8_t>(1 + (x + y * 12) % 16);
    const Rect whole = Rect::Whole(p0);
    // The first frame sends the whole picture raw, together with palette a.
    movie.AddFrame({InitialAudioPart(0b10, {SliceSamples(0)}),
                    VideoPart(whole, EncodeVideo(VideoMethod::Raw, p0, whole), &a)});

    Picture p1 = p0;
    const Rect r1{2, 1, 5, 3};
    Fill(p1, r1, 40);
    movie.AddFrame({AudioSlicePart(SliceSamples(1)),
                    VideoPart(r1, EncodeVideo(VideoMethod::LineRuns, p1, r1, &p0, LZMode::Plain))});

    Picture p2 = p1;
    const Rect r2{0, 4, 11, 5};
    Fill(p2, {0, 4, 11, 4}, 7);
    for (int x = 0; x < 12; ++x)
        p2.At(x, 5) = static_cast<std::uint8_t>(x < 8 ? 9 + (x & 1) : 200);
    movie.AddFrame({AudioSlicePart(SliceSamples(2)),
                    VideoPart(r2, EncodeVideo(VideoMethod::LineRunsWithSubRuns, p2, r2, &p1,
                                              LZMode::Extended))});

    // A part with no picture data carries only palette b.
    movie.AddFrame({AudioSlicePart(SliceSamples(3)), VideoPart(whole, {}, &b)});
    // Frame 4 has a silent slice and no video part.
    movie.AddFrame({SilentSlicePart()});

    Picture p5 = p2;
    const Rect r5{6, 0, 9, 2};
    Fill(p5, r5, 120);
    movie.AddFrame({AudioSlicePart(SliceSamples(5)),
                    VideoPart(r5, EncodeVideo(VideoMethod::LineRunsWithSubRuns, p5, r5, &p2), &a)});

    Picture p6 = p5;
    const Rect r6a{0, 0, 3, 1};
    const Rect r6b{8, 2, 11, 5};
    Fill(p6, r6a, 60);
    Fill(p6, r6b, 90);
    movie.AddFrame({AudioSlicePart(SliceSamples(6)),
                    VideoPart(r6a, EncodeVideo(VideoMethod::LineRuns, p6, r6a, &p5)),
                    VideoPart(r6b, EncodeVideo(VideoMethod::Raw, p6, r6b, &p5, LZMode::Extended))});
    return movie.Build();
}

Bytes PlainMovie(int frames, std::uint8_t seed) {
    MovieBuilder movie;
    movie.SetSize(4, 2).SetPalette(MakePalette(3, 5, 7));
    Picture p(4, 2);
    for (int f = 0; f < frames; ++f) {
        for (std::size_t i = 0; i < p.pixels.size(); ++i)
            p.pixels[i] = static_cast<std::uint8_t>(seed + f * 8 + static_cast<int>(i));
        movie.AddFrame(
            {VideoPart(Rect::Whole(p), EncodeVideo(VideoMethod::Raw, p, Rect::Whole(p)))});
    }
    return movie.Build();
}

} // namespace orvane::testing
