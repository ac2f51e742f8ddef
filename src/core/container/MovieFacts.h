// MovieFacts: what a movie's header says about it, fixed once LoadHeader has
// read it: the header image, the picture's size and the sound's shape.
//
// Threads: a TVMD's facts are written only by LoadHeader (or the TVMD
// constructor that is given them), before any other thread can see the movie,
// and never change afterwards. Any thread may then read them while another
// decodes the movie; everything else in a TVMD is decoding state, used by one
// thread at a time. A copy of the facts outlives the movie it came from.
#pragma once

#include "SoundShape.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace orvane {

struct MovieFacts {
    // The header image as LoadHeader leaves it: the slice size stored as its
    // magnitude, a sample rate of 22222 stored as 22050.
    std::array<std::uint8_t, 814> Header{};
    std::int32_t MovieWidth = 0;
    std::int32_t MovieHeight = 0;
    // The sound's shape (all zero without sound): its bitsPerSample, channels
    // and stereo are the movie's BitsPerSample, Channels and Stereo.
    SoundShape Sound;

    // Header fields, read in place from the header image.
    std::uint16_t HeaderU16(std::size_t offset) const;
    std::uint32_t HeaderU32(std::size_t offset) const;
    bool HasSound() const;
    std::uint16_t SoundFlags() const;

    std::int32_t GetFrameCount() const;
    std::int32_t GetSliceCount() const;
    std::int32_t GetSampleRate() const;
    std::int32_t GetChannels() const { return Sound.channels; }
    std::int32_t GetBitsPerSample() const { return Sound.bitsPerSample; }
    std::int32_t GetSlotBytes() const { return static_cast<std::int32_t>(Sound.slotBytes); }
};

// The facts of a header image as the movie's file holds it (the slice size
// still signed, the sample rate as written), without any check: LoadHeader
// refuses the headers the decoders cannot play before it uses these.
MovieFacts ReadMovieFacts(const std::array<std::uint8_t, 814>& header);

} // namespace orvane
