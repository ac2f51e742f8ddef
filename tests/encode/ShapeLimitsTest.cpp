// Every movie the encoder agrees to write is one the player opens, decodes
// without a problem and plays as written: over a table of shapes at and just
// past each limit, the encoder either refuses the shape with a reason, or the
// core loads its movie, finds it playable, and decodes every frame and slice
// exactly as the encoder meant.
#include "MovieBuilder.h"
#include "MovieEncoder.h"
#include "TempFile.h"

#include "container/MovieLimits.h"
#include "container/TVMD.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane::testing {
namespace {

// One row of the table; `accepted` is what CheckShape must answer for it.
struct Shape {
    const char* name;
    int width;
    int height;
    std::size_t pictures;
    SoundFormat sound;
    // InputFor makes soundFrames times the layout's channel count samples.
    std::size_t soundFrames = 0; // sample frames of sound (0: none)
    bool accepted;               // what the player's limits say
};

// Fills SoundFormat in field order; flags default to none and the stereo 16 marking to
// NegativeSliceSize.
SoundFormat Sound(SoundLayout layout, std::uint16_t rate, std::uint16_t slice, std::uint16_t count,
                  std::uint16_t flags = 0,
                  Stereo16Marking marking = Stereo16Marking::NegativeSliceSize) {
    return {layout, rate, slice, count, flags, marking};
}

MovieInput InputFor(const Shape& s) {
    MovieInput in;
    in.width = s.width;
    in.height = s.height;
    Picture picture(s.width, s.height);
    // Pixels cycle through 0..4 (i = 1 gives 2, i = 3 gives 1), so every picture fits any palette.
    for (std::size_t i = 0; i < picture.pixels.size(); ++i)
        picture.pixels[i] = static_cast<std::uint8_t>(i * 7 % 5);
    Palette palette{};
    // Components are kept to 0..63, the range a palette entry holds.
    for (std::size_t i = 0; i < palette.size(); ++i)
        palette[i] = static_cast<std::uint8_t>(i % 64);
    // All pictures are the same, so only frame 0 carries a changed picture.
    in.pictures.assign(s.pictures, picture);
    in.palettes.assign(s.pictures, palette);
    in.sound = s.sound;
    const int channels = ChannelsOf(s.sound.layout);
    // A sine of amplitude 9000 over the interleaved sample index, so channels get different
    // values.
    for (std::size_t i = 0; i < s.soundFrames * static_cast<std::size_t>(channels); ++i)
        in.samples.push_back(
            static_cast<std::int16_t>(std::lround(9000 * std::sin(0.05 * static_cast<double>(i)))));
    return in;
}

TEST(ShapeLimits, TheEncoderRefusesOrThePlayerPlaysWhatItWrote) {
    // The two spare-bit flags, used alone or together in the rows below.
    const std::uint16_t lead = vmd::kSoundLeadingSlice;
    const std::uint16_t fewer = vmd::kSoundOneFewer;
    const Shape shapes[] = {
        {"largest picture", 2048, 2048, 1, {}, 0, true},
        {"widest picture", 65535, 64, 1, {}, 0, true},
        {"one pixel past the largest", 2049, 2048, 1, {}, 0, false},
        {"wider than a header holds", 65536, 1, 1, {}, 0, false},
        {"the reported 2560x1920", 2560, 1920, 2, {}, 0, false},
        {"no picture", 0, 16, 1, {}, 0, false},
        {"65535 frames", 1, 1, 65535, {}, 0, true},
        {"65536 frames", 1, 1, 65536, {}, 0, false},
        {"no frames", 4, 4, 0, {}, 0, false},
        {"sound that needs 65536 frames", 1, 1, 1, Sound(SoundLayout::Mono8, 8000, 32, 2),
         32 * 65537, false},
        {"shortest slot", 4, 4, 2, Sound(SoundLayout::Mono16, 1000, 32, 3), 200, true},
        {"slot one sample short", 4, 4, 2, Sound(SoundLayout::Mono16, 22050, 31, 3), 200, false},
        {"1000 frames a second at 22050 Hz", 4, 4, 2, Sound(SoundLayout::Mono8, 22050, 22, 6), 200,
         false},
        {"interleaved shortest slot", 4, 4, 2, Sound(SoundLayout::Interleaved16, 8000, 64, 4), 200,
         true},
        {"interleaved slot short", 4, 4, 2, Sound(SoundLayout::Interleaved16, 8000, 62, 4), 200,
         false},
        {"slowest rate", 4, 4, 2, Sound(SoundLayout::Stereo8, 1000, 100, 2), 300, true},
        {"rate below the device's", 4, 4, 2, Sound(SoundLayout::Stereo8, 999, 100, 2), 300, false},
        {"rate read as 22050", 4, 4, 3, Sound(SoundLayout::Stereo16, 22222, 1470, 3), 3000, true},
        {"largest slice", 4, 4, 2, Sound(SoundLayout::Mono16, 44100, 32767, 2), 70000, true},
        {"slice past the field", 4, 4, 2, Sound(SoundLayout::Mono8, 44100, 32768, 2), 70000, false},
        {"ring one slot past the limit", 4, 4, 2, Sound(SoundLayout::Stereo16, 44100, 32767, 513),
         0, false},
        {"no slices", 4, 4, 2, Sound(SoundLayout::Mono8, 8000, 400, 0), 100, false},
        {"two slots, both spare bits", 4, 4, 2,
         Sound(SoundLayout::Mono8, 8000, 400, 2, lead | fewer), 100, false},
        {"leading slice, mono 16", 4, 4, 5, Sound(SoundLayout::Mono16, 11025, 735, 4, lead), 5000,
         true},
        {"one fewer, stereo 8", 4, 4, 5, Sound(SoundLayout::Stereo8, 11025, 735, 4, fewer), 5000,
         true},
        {"both spare bits, stereo 16 marked both ways", 4, 4, 5,
         Sound(SoundLayout::Stereo16, 11025, 735, 5, lead | fewer, Stereo16Marking::Both), 5000,
         true},
        {"leading slice, interleaved even slices", 4, 4, 5,
         Sound(SoundLayout::Interleaved16, 11025, 1470, 4, lead), 5000, true},
        {"interleaved odd slices, even ring", 4, 4, 5,
         Sound(SoundLayout::Interleaved16, 11025, 1471, 4), 5000, true},
        {"interleaved odd slices, odd ring", 4, 4, 5,
         Sound(SoundLayout::Interleaved16, 11025, 1471, 5), 5000, false},
        {"a ring of 40, past the initial part's mask", 4, 4, 3,
         Sound(SoundLayout::Mono16, 8000, 100, 40), 3000, true},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        const MovieInput input = InputFor(s);
        // With sound, the frame count comes from the sound and can exceed the pictures; no
        // pictures means 0 frames, which CheckShape refuses.
        const std::size_t frames =
            s.pictures == 0 ? 0 : FramesForSound(s.sound, input.samples.size(), s.pictures);
        const auto shape = CheckShape(s.width, s.height, frames, s.sound);
        // A refused shape prints its reason and is not encoded.
        EXPECT_EQ(static_cast<bool>(shape), s.accepted) << (shape ? "" : shape.Error().Message());
        if (!shape)
            continue;

        const EncodedMovie movie = EncodeMovie(input);
        TempFile file(movie.file);
        TVMD player(file.path());
        ASSERT_TRUE(player.LoadHeader()) << player.LoadError();
        const bool hasSound = player.HasSound();
        const std::uint32_t rate = static_cast<std::uint32_t>(player.GetSampleRate());
        // An empty refusal means the player would play the movie as read back from its own header;
        // sound facts are passed only when the header has sound.
        EXPECT_EQ(PlaybackRefusal(static_cast<std::uint64_t>(player.Facts().MovieWidth),
                                  static_cast<std::uint64_t>(player.Facts().MovieHeight),
                                  static_cast<std::uint64_t>(player.GetFrameCount()),
                                  hasSound ? &player.Facts().Sound : nullptr, rate),
                  "");
        // Each hand-over as the device plays it: a slot is played after the
        // next hand-over, which may complete its last sample (interleaved
        // slices of an odd size), unless that one refills the same slot.
        Bytes played;
        // -1: no hand-over waiting to be played.
        std::int32_t pendingSlot = -1;
        Bytes pendingCopy;
        // Adds the waiting slot to `played`: from the ring, where a later hand-over may have
        // completed it, or from the copy taken when it was handed over.
        const auto flush = [&](bool fromRing) {
            if (pendingSlot < 0)
                return;
            const std::uint8_t* slot =
                player.GetAudioRing().data() + static_cast<std::size_t>(pendingSlot) *
                                                   static_cast<std::size_t>(player.GetSlotBytes());
            if (fromRing)
                played.insert(played.end(), slot, slot + player.GetSlotBytes());
            else
                Append(played, pendingCopy);
        };
        DecodeListener listener;
        listener.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes,
                                    const std::uint8_t* data) {
            // If this hand-over refills the waiting slot, the ring no longer holds the earlier
            // bytes, so the saved copy is played instead.
            flush(slot != pendingSlot);
            pendingSlot = slot;
            pendingCopy.assign(data, data + bytes);
        };
        for (std::int32_t f = 0; f < player.GetFrameCount(); ++f)
            player.DecodeFrame(f, listener);
        // The last waiting slot is played from the ring, since nothing follows to overwrite it.
        flush(true);
        EXPECT_EQ(player.DecodeIssue(), "") << "frame " << player.DecodeIssueFrame();
        // The player's frame count must match the one CheckShape approved.
        EXPECT_EQ(static_cast<std::size_t>(player.GetFrameCount()), frames);
        // After every frame is decoded, the player's picture must be the last input picture.
        const Picture& last = input.pictures.back();
        EXPECT_TRUE(
            std::equal(last.pixels.begin(), last.pixels.end(), player.Picture().pixels.data()));
        // What the player hands to the device is what the encoder says it will.
        EXPECT_TRUE(played == movie.decodedSound)
            << played.size() << " bytes played, " << movie.decodedSound.size() << " meant";
    }
}

} // namespace
} // namespace orvane::testing
