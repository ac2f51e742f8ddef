// MovieBuilder: writes a Sierra VMD movie into memory, well formed by default
// and broken on request. The header's sizes and counts are worked out from
// the frames unless set; patches applied after the layout (header fields,
// frame positions, part entry fields, raw bytes) and a cut at any length make
// malformed files.
//
// File layout written: the 816-byte header, then either the frame table, the
// part table and the frames' payloads, or the payloads first and the tables
// at the end. Each frame's payloads are written one after the other in the
// order of its parts.
#pragma once

#include "Bytes.h"
#include "MovieParts.h"

#include "container/SoundShape.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace orvane::testing {

enum class SoundLayout { None, Mono8, Mono16, Stereo8, Stereo16, Interleaved16 };

// How a Stereo 16-bit header says so: SoundFlags 0x0200 with a negative
// SliceSize, 0x8000 | 0x0200 with a positive one, or both at once.
enum class Stereo16Marking { NegativeSliceSize, InterleavedBit, Both };

struct SoundFormat {
    SoundLayout layout = SoundLayout::None;
    std::uint16_t sampleRate = 22050;
    std::uint16_t sliceSize = 0;  // samples per slice (per channel in the stereo layouts)
    std::uint16_t sliceCount = 0; // slots of the ring
    std::uint16_t extraFlags = 0; // vmd::kSoundLeadingSlice, vmd::kSoundOneFewer
    Stereo16Marking stereo16 = Stereo16Marking::NegativeSliceSize;
};

enum class FrameTablePlacement { AfterHeader, AtEnd };

// Where Build put things.
struct MovieLayout {
    std::uint32_t frameTableOffset = 0;
    std::uint32_t partTableOffset = 0;
    std::vector<std::uint32_t> framePositions;
    std::uint16_t partsPerFrame = 0;
    std::uint32_t frameDataSize = 0;
    std::uint32_t videoBufferSize = 0;
};

struct BuiltMovie {
    Bytes bytes;
    MovieLayout layout;
};

class MovieBuilder {
  public:
    MovieBuilder& SetSize(std::uint16_t width, std::uint16_t height);
    MovieBuilder& SetOrigin(std::uint16_t x, std::uint16_t y);
    MovieBuilder& SetPalette(const Palette& palette);
    MovieBuilder& SetSound(const SoundFormat& sound);
    MovieBuilder& SetFrameTablePlacement(FrameTablePlacement placement);
    // Defaults: the largest video part payload; the largest unpacked length of
    // packed video data; the most parts of any frame (frames with fewer are
    // padded with Type 0 entries; with fewer than a frame has, its extra parts'
    // payloads are still written but have no entry).
    MovieBuilder& SetFrameDataSize(std::uint32_t size);
    MovieBuilder& SetVideoBufferSize(std::uint32_t size);
    MovieBuilder& SetPartsPerFrame(std::uint16_t parts);

    MovieBuilder& AddFrame(std::vector<Part> parts);
    std::size_t FrameCount() const { return frames_.size(); }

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

    MovieLayout Plan() const;
    Bytes Header(const MovieLayout& layout) const;
    void ApplyPatches(Bytes& file, const MovieLayout& layout) const;

    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    std::uint16_t originX_ = 0;
    std::uint16_t originY_ = 0;
    Palette palette_{};
    SoundFormat sound_;
    FrameTablePlacement placement_ = FrameTablePlacement::AfterHeader;
    std::optional<std::uint32_t> frameDataSize_;
    std::optional<std::uint32_t> videoBufferSize_;
    std::optional<std::uint16_t> partsPerFrame_;
    std::vector<std::vector<Part>> frames_;
    std::vector<Patch> patches_;
    std::optional<std::size_t> truncateAt_;
};

// The SoundFlags and raw SliceSize a header gets for `sound`.
std::uint16_t SoundFlagsFor(const SoundFormat& sound);
std::uint16_t RawSliceSizeFor(const SoundFormat& sound);

// The sound's shape as the player derives it from that header.
SoundShape ShapeOf(const SoundFormat& sound);

} // namespace orvane::testing
