/*
 * Builds the demo movie's bytes: a MovieWriter is given the size, the first palette and the sound
 * layout, the tune is rendered once, and each frame gets an audio part and usually a video part
 * chosen by its number before the movie is built. Frame 0 sends the whole ring of kSliceCount
 * slices; frame f > 0 sends slice kSliceCount - 1 + f, so the last frame, 134, sends slice 141,
 * the tune's last. Video parts compare each picture and palette with the previous frame's, so a
 * frame with neither changed carries sound only.
 */
#include "DemoMovie.h"

#include "AudioEncoder.h"
#include "DemoScene.h"
#include "DemoTune.h"
#include "MovieWriter.h"

#include <span>

namespace orvane::mkdemo {

using namespace orvane::encoder;

namespace {
constexpr int kKeyFrameEvery = 45;
}

Bytes BuildDemo() {
    MovieWriter movie;
    movie.SetSize(kWidth, kHeight)
        .SetPalette(PaletteAt(0))
        .SetSound({SoundLayout::Mono16, kSampleRate, kSliceSize, kSliceCount, 0, {}});

    // kSlices x kSliceSize samples: 142 x 1470, every slice the frames send.
    const std::vector<std::int16_t> tune = RenderTune(kSampleRate, kSlices * kSliceSize);
    auto slice = [&](std::size_t n) {
        return EncodeMono16Slice(std::span(tune).subspan(n * kSliceSize, kSliceSize));
    };

    Picture before;
    Palette palette = PaletteAt(0);
    for (int f = 0; f < kFrames; ++f) {
        std::vector<Part> parts;
        if (f == 0) {
            std::vector<Bytes> ring;
            for (std::size_t n = 0; n < kSliceCount; ++n)
                ring.push_back(slice(n));
            parts.push_back(InitialAudioPart(0, ring));
        } else {
            // Frame 1 sends slice 8, the first after the ring's slices 0 to 7.
            parts.push_back(AudioSlicePart(slice(static_cast<std::size_t>(kSliceCount - 1 + f))));
        }

        const Picture now = RenderFrame(f);
        const Palette nowPalette = PaletteAt(f);
        // Null when the sky has not stepped, so no palette prefix is sent.
        const Palette* newPalette = nowPalette != palette ? &nowPalette : nullptr;
        const Rect whole = Rect::Whole(now);
        // Frame 0 passes no palette: SetPalette already gave PaletteAt(0).
        if (f == 0) {
            parts.push_back(VideoPart(
                whole, EncodeVideo(VideoMethod::Raw, now, whole, nullptr, LZMode::Extended)));
        } else if (f % kKeyFrameEvery == 0) {
            parts.push_back(VideoPart(whole,
                                      EncodeVideo(VideoMethod::LineRunsWithSubRuns, now, whole,
                                                  nullptr, LZMode::Extended),
                                      newPalette));
        } else if (const auto changed = ChangedRect(before, now)) {
            const VideoMethod method =
                f % 2 == 1 ? VideoMethod::LineRuns : VideoMethod::LineRunsWithSubRuns;
            parts.push_back(VideoPart(
                *changed, EncodeVideo(method, now, *changed, &before, LZMode::Plain), newPalette));
        } else if (newPalette != nullptr) {
            // An empty area with a palette: the picture is unchanged but the sky's colours
            // stepped.
            parts.push_back(VideoPart(Rect{}, {}, newPalette));
        }
        movie.AddFrame(std::move(parts));
        // Kept for the next frame's ChangedRect and palette comparison.
        before = now;
        palette = nowPalette;
    }
    return movie.Build();
}

} // namespace orvane::mkdemo
