// The parts a frame of a movie is made of: each one a 16-byte part entry and
// the payload bytes that go into the frame's data. The factories make the
// well-formed kinds a movie needs.
#pragma once

#include "Bytes.h"
#include "VideoEncoder.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::encoder {

// 256 x (red, green, blue), 6-bit values.
using Palette = std::array<std::uint8_t, 768>;

// A payload left where it lies in another file: the writer reads it back
// while it writes (MovieWriter::SetPayloadReader), so that it is never held.
struct StoredPayload {
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

struct Part {
    std::array<std::uint8_t, 16> entry{};
    Bytes payload;
    // The writer puts payload.size() into the entry's Size field; when false
    // the entry's Size is kept as set (parts whose Size means something else).
    bool sizeFromPayload = true;
    // When set, the payload is these bytes of another file, and `payload` is empty.
    std::optional<StoredPayload> stored;

    std::uint8_t Type() const { return entry[0]; }
    std::size_t PayloadSize() const { return stored ? stored->size : payload.size(); }
};

// Type 2: `videoData` (method byte first, as EncodeVideo makes it) for `rect`,
// after a 770-byte palette prefix when `palette` is given. With a palette and
// no video data the part only changes the palette.
Part VideoPart(const Rect& rect, Bytes videoData, const Palette* palette = nullptr);

// Type 1, AudioKind 1: one data slice (its payload as the AudioEncoder makes it).
Part AudioSlicePart(Bytes slicePayload);
// Type 1, AudioKind 3: a silent slice, no payload.
Part SilentSlicePart();
// Type 1, AudioKind 2: the slice mask, then the slices in file order: the
// leading slice first when the movie's SoundFlags has 0x0008, then one
// payload for each masked slice whose mask bit is clear.
Part InitialAudioPart(std::uint32_t mask, const std::vector<Bytes>& slicesInFileOrder);
} // namespace orvane::encoder
