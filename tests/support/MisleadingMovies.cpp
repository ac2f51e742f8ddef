#include "MisleadingMovies.h"

#include "AudioEncoder.h"
#include "MovieBuilder.h"
#include "VideoEncoder.h"

#include "container/VmdLayout.h"

#include <functional>

namespace orvane::testing {

std::vector<MisleadingMovie> MisleadingMovies() {
    SoundFormat sound;
    sound.layout = SoundLayout::Mono8;
    sound.sliceSize = 4;
    sound.sliceCount = 2;
    Picture p(4, 2);
    const Rect whole = Rect::Whole(p);
    const Bytes slice = EncodeRaw8Slice(Bytes{5, 6, 7, 8});
    auto build = [&](bool withSound, const std::function<void(MovieBuilder&)>& damage) {
        MovieBuilder b;
        b.SetSize(4, 2);
        if (withSound)
            b.SetSound(sound);
        for (int f = 0; f < 3; ++f)
            b.AddFrame(
                {AudioSlicePart(slice), VideoPart(whole, EncodeVideo(VideoMethod::Raw, p, whole))});
        damage(b);
        return b.Build();
    };
    auto audioSizes = [](std::uint32_t size) {
        return [size](MovieBuilder& b) {
            for (std::size_t f = 0; f < 3; ++f)
                b.PatchPartU32(f, 0, vmd::kPartSize, size);
        };
    };
    // Without sound nothing of an audio part is read: the picture's data is
    // read from where the sound is, and starts with its first byte.
    const std::string fromSound = std::to_string(slice[0] & 0x7F);
    return {
        {"well formed", build(true, [](MovieBuilder&) {}), {"2", "2", "2"}},
        // The sound's Size is not what the reader moves by: the slice is.
        {"audio parts with a meaningless size",
         build(true, audioSizes(0x00FFFFFFu)),
         {"2", "2", "2"}},
        {"audio parts of size 0", build(true, audioSizes(0)), {"2", "2", "2"}},
        {"audio parts in a movie without sound",
         build(false, [](MovieBuilder&) {}),
         {fromSound, fromSound, fromSound}},
        // Frame 1's picture has no bytes: its data is cut to nothing.
        {"a video part of size 0",
         build(true, [](MovieBuilder& b) { b.PatchPartU32(1, 1, vmd::kPartSize, 0); }),
         {"2", "null", "2"}},
    };
}

} // namespace orvane::testing
