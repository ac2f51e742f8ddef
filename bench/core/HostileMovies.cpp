/*
 * Builds movies that ask the decoder for as much work or memory as their fields allow.
 * HeavyFrameMovie writes one packed video stream by hand and points every frame at it.
 * SoundRateMovie pairs a tiny picture with extreme sound settings, and HugePictureHeader claims a
 * picture size with one empty frame. All go through MovieBuilder, and HeavyFrameMovie also patches
 * positions and sizes after a first build.
 */
#include "HostileMovies.h"

#include "AudioEncoder.h"
#include "MovieBuilder.h"
#include "MovieParts.h"

#include "container/VmdLayout.h"

namespace orvane::bench {

using namespace orvane::testing;

namespace {

// Appends v low byte first: 0x01020304 goes out as 04 03 02 01.
void PutU32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Method 3 data, packed: the 5-byte item 81 FF 7F 11 22 (a copy of 2 pixels
// made a sub-run whose one fill item claims 127 pairs) once as literals, then
// matches of 273 bytes at distance 5, eight to a group.
Bytes HeavyVideoData(std::size_t packedBytes) {
    const std::uint8_t item[5] = {0x81, 0xFF, 0x7F, 0x11, 0x22};
    // Each later group is one 0x00 byte and eight 3-byte matches, 25 bytes, hence the division. A
    // packedBytes of 4,194,304 gives 167,772 + 1 = 167,773 groups.
    const std::size_t groups = packedBytes / 25 + 1;
    // The first group holds three matches and every later one eight, so there are 8 * groups - 5
    // matches of 273 bytes after the 5 literal bytes. One group unpacks to 5 + 3 * 273 = 824
    // bytes.
    const std::uint32_t unpacked = static_cast<std::uint32_t>(5 + 273 * (8 * groups - 5));
    Bytes b = {0x83};
    PutU32(b, unpacked);
    PutU32(b, 0x56781234);
    std::size_t out = 0;
    auto match = [&] {
        // out counts the bytes unpacked so far; the 12-bit position goes in the first byte and the
        // top four bits of the second.
        const std::size_t position = (273 + out - 5) & 0xFFF;
        b.push_back(static_cast<std::uint8_t>(position & 0xFF));
        b.push_back(static_cast<std::uint8_t>(((position >> 4) & 0xF0) | 0x0F));
        b.push_back(255); // 255 + 18 = 273 bytes
        out += 273;
    };
    b.push_back(0x1F);
    for (std::uint8_t byte : item)
        b.push_back(byte);
    out = 5;
    for (int i = 0; i < 3; ++i)
        match();
    for (std::size_t g = 1; g < groups; ++g) {
        b.push_back(0x00);
        for (int i = 0; i < 8; ++i)
            match();
    }
    return b;
}

} // namespace

// Frames after the first are built with a 1-byte placeholder part. Each is then moved to frame 0's
// position, and its part size is patched to the heavy data's size, so all frames decode the same
// bytes. The final Build writes those changes.
Bytes HeavyFrameMovie(int frames, std::size_t packedBytes) {
    constexpr std::uint16_t kSide = 2048;
    const Rect whole{0, 0, kSide - 1, kSide - 1};
    Bytes data = HeavyVideoData(packedBytes);
    const std::uint32_t size = static_cast<std::uint32_t>(data.size());
    MovieBuilder b;
    b.SetSize(kSide, kSide);
    b.AddFrame({VideoPart(whole, std::move(data))});
    for (int f = 1; f < frames; ++f)
        b.AddFrame({VideoPart(whole, {0x00})});
    const MovieLayout layout = b.BuildWithLayout().layout;
    for (int f = 1; f < frames; ++f) {
        const auto frame = static_cast<std::size_t>(f);
        b.SetFramePosition(frame, layout.framePositions[0]);
        b.PatchPartU32(frame, 0, vmd::kPartSize, size);
    }
    b.SetVideoBufferSize(0xFFFFFFFFu);
    return b.Build();
}

Bytes SoundRateMovie(int frames, std::uint16_t rate, std::uint16_t sliceSize) {
    SoundFormat format;
    format.layout = SoundLayout::Mono16;
    format.sampleRate = rate;
    format.sliceSize = sliceSize;
    format.sliceCount = 4;
    MovieBuilder b;
    b.SetSize(16, 16).SetSound(format);
    const Rect whole{0, 0, 15, 15};
    std::vector<std::int16_t> samples(sliceSize);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = static_cast<std::int16_t>(100 + (i % 64) * 50);
    const Bytes slice = EncodeMono16Slice(samples);
    // A leading 0x02 byte, then one byte of 7 for each of the 256 pixels.
    Bytes raw(1 + 256, 7);
    raw[0] = 0x02;
    for (int f = 0; f < frames; ++f) {
        if (f == 0)
            b.AddFrame({InitialAudioPart(0, {slice, slice, slice, slice}), VideoPart(whole, raw)});
        else
            b.AddFrame({AudioSlicePart(slice), VideoPart(whole, raw)});
    }
    return b.Build();
}

Bytes HugePictureHeader(std::uint16_t width, std::uint16_t height) {
    MovieBuilder b;
    b.SetSize(width, height);
    b.AddFrame({});
    return b.Build();
}

} // namespace orvane::bench
