// MovieBuilder: movies for tests, well formed by default and broken on
// request. It writes through the encoder's MovieWriter, then overrides the
// header's buffer sizes when set, applies patches (header fields, frame
// positions, part entry fields, raw bytes, in order) and cuts the file at any
// length. The raw parts below make entries the encoder never writes.
#pragma once

#include "EncoderNames.h"
#include "MovieWriter.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::testing {

class MovieBuilder {
  public:
    MovieBuilder& SetSize(std::uint16_t width, std::uint16_t height);
    MovieBuilder& SetOrigin(std::uint16_t x, std::uint16_t y);
    MovieBuilder& SetPalette(const Palette& palette);
    MovieBuilder& SetSound(const SoundFormat& sound);
    MovieBuilder& SetFrameTablePlacement(FrameTablePlacement placement);
    // Defaults: the largest video part payload; the largest unpacked length of
    // packed video data; the most parts of any frame (frames with fewer are
    // padded with Type 0 entries; at least that many).
    MovieBuilder& SetFrameDataSize(std::uint32_t size);
    MovieBuilder& SetVideoBufferSize(std::uint32_t size);
    MovieBuilder& SetPartsPerFrame(std::uint16_t parts);

    MovieBuilder& AddFrame(std::vector<Part> parts);
    std::size_t FrameCount() const { return writer_.FrameCount(); }

    // Patches, applied in order after the layout. Header offsets are those of
    // the 814-byte header image (the vmd:: constants), file offset minus 2.
    MovieBuilder& PatchHeaderU16(std::size_t headerOffset, std::uint16_t value);
    MovieBuilder& PatchHeaderU32(std::size_t headerOffset, std::uint32_t value);
    MovieBuilder& PatchFileBytes(std::size_t fileOffset, const Bytes& bytes);
    MovieBuilder& SetFramePosition(std::size_t frame, std::uint32_t position);
    // `field` is an offset inside the 16-byte entry (vmd::kPartSize, ...).
    MovieBuilder& PatchPartU8(std::size_t frame, std::size_t part, std::size_t field,
                              std::uint8_t value);
    MovieBuilder& PatchPartU16(std::size_t frame, std::size_t part, std::size_t field,
                               std::uint16_t value);
    MovieBuilder& PatchPartU32(std::size_t frame, std::size_t part, std::size_t field,
                               std::uint32_t value);
    // Cuts the finished file to its first n bytes (after the patches).
    MovieBuilder& TruncateAt(std::size_t n);

    // The file's bytes. A patch outside the file throws std::out_of_range.
    Bytes Build() const { return BuildWithLayout().bytes; }
    BuiltMovie BuildWithLayout() const;

  private:
    enum class Target { File, FrameEntry, PartEntry };
    struct Patch {
        Target target;
        std::size_t frame;
        std::size_t part;
        std::size_t offset;
        Bytes bytes;
    };

    MovieWriter writer_;
    std::optional<std::uint32_t> frameDataSize_;
    std::optional<std::uint32_t> videoBufferSize_;
    std::vector<Patch> patches_;
    std::optional<std::size_t> truncateAt_;
};

// Type 1 with any AudioKind and payload.
Part AudioPart(std::uint8_t audioKind, Bytes payload);
// A part of another Type (3, 4, 6...): `payload` is passed over by its Size.
Part OtherPart(std::uint8_t type, Bytes payload);
// Type 5: nothing is read; `size` is only written into the entry.
Part StayInPlacePart(std::uint32_t size = 0);
// Type 0: ends the frame's list.
Part EndPart();
// Any entry with any payload; Size is taken from the entry as given.
Part RawPart(const std::array<std::uint8_t, 16>& entry, Bytes payload = {});

} // namespace orvane::testing
