// MovieWriter: writes a Sierra VMD movie into memory from its frames' parts.
// The header's sizes and counts are worked out from the frames, so the movie
// is well formed as long as its parts are (MovieParts.h makes them).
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
#include <functional>
#include <optional>
#include <vector>

namespace orvane::encoder {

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

class MovieWriter {
  public:
    MovieWriter& SetSize(std::uint16_t width, std::uint16_t height);
    MovieWriter& SetOrigin(std::uint16_t x, std::uint16_t y);
    MovieWriter& SetPalette(const Palette& palette);
    MovieWriter& SetSound(const SoundFormat& sound);
    MovieWriter& SetFrameTablePlacement(FrameTablePlacement placement);
    // Part entries per frame: the most parts of any frame, or more when set
    // (frames with fewer are padded with Type 0 entries).
    MovieWriter& SetPartsPerFrame(std::uint16_t parts);

    MovieWriter& AddFrame(std::vector<Part> parts);
    std::size_t FrameCount() const { return frames_.size(); }

    // The file's bytes.
    Bytes Build() const { return BuildWithLayout().bytes; }
    BuiltMovie BuildWithLayout() const;

    // Hands the file's bytes to `write` in order, a piece at a time, without
    // making the whole file; stops at the first piece `write` refuses (false).
    using ByteSink = std::function<bool(const std::uint8_t*, std::size_t)>;
    bool WriteTo(const ByteSink& write) const;

  private:
    MovieLayout Plan() const;
    Bytes Header(const MovieLayout& layout) const;
    Bytes Tables(const MovieLayout& layout) const;
    bool Write(const MovieLayout& layout, const ByteSink& write) const;

    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    std::uint16_t originX_ = 0;
    std::uint16_t originY_ = 0;
    Palette palette_{};
    SoundFormat sound_;
    FrameTablePlacement placement_ = FrameTablePlacement::AfterHeader;
    std::uint16_t partsPerFrame_ = 0;
    std::vector<std::vector<Part>> frames_;
};

// The SoundFlags and raw SliceSize a header gets for `sound`.
std::uint16_t SoundFlagsFor(const SoundFormat& sound);
std::uint16_t RawSliceSizeFor(const SoundFormat& sound);

// The sound's shape as the player derives it from that header.
SoundShape ShapeOf(const SoundFormat& sound);

} // namespace orvane::encoder
