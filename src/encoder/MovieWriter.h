// MovieWriter: writes a Sierra VMD movie into memory from its frames' parts.
// The header's sizes and counts are worked out from the frames, so the movie
// is well formed as long as its parts are (MovieParts.h makes them).
//
// File layout written: the 816-byte header, then either the frame table, the
// part table and the frames' payloads, or the payloads first and the tables
// at the end. Each frame's payloads are written one after the other in the
// order of its parts.
//
// Every position and size goes into a 32-bit field (FrameCount and
// PartsPerFrame into 16-bit ones): a movie that would not fit them is refused
// before a byte of it is written (Fits), never written with a wrapped field.
#pragma once

#include "Bytes.h"
#include "MovieParts.h"
#include "Result.h"

#include "container/SoundShape.h"

#include <array>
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

// The largest movie file: its frame positions and the frame table's offset
// are 32-bit fields, so no byte of the file may lie past them.
constexpr std::uint64_t kMaxMovieBytes = 0xFFFFFFFFull;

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

    // The header is `stored` (a header as a file stores it, after HeaderSize)
    // but for the fields the frames decide: FrameCount, PartsPerFrame and
    // FrameTableOffset, and FrameDataSize and VideoBufferSize, which never
    // shrink below the stored ones. Size, origin, palette and sound set
    // here are then not used.
    MovieWriter& KeepHeader(const std::array<std::uint8_t, 814>& stored);
    // The largest file it writes (kMaxMovieBytes unless set smaller, as
    // tests do to reach it with small movies).
    MovieWriter& SetSizeLimit(std::uint64_t bytes);
    // Reads the bytes of parts whose payload is stored elsewhere into `into`.
    using PayloadReader = std::function<Result<>(const StoredPayload&, Bytes& into)>;
    MovieWriter& SetPayloadReader(PayloadReader read);

    MovieWriter& AddFrame(std::vector<Part> parts);
    std::size_t FrameCount() const { return frames_.size(); }
    // The file's size with the frames so far; kept as frames are added, so
    // that a caller can stop making frames as soon as it passes the limit.
    std::uint64_t FileSize() const;
    bool PastLimit() const { return FileSize() > limit_; }
    // Whether every field can hold what it must; if not, why, naming the
    // first frame that does not fit ("the movie would pass 4 GiB at frame
    // 1024, the largest a movie file can address").
    Result<> Fits() const;

    // The file's bytes; throws std::length_error with Fits' reason for a
    // movie that does not fit (only tests build in memory).
    Bytes Build() const { return BuildWithLayout().bytes; }
    BuiltMovie BuildWithLayout() const;

    // Hands the file's bytes to `write` in order, a piece at a time, without
    // making the whole file. Fails as Fits does before writing anything, as
    // the payload reader does, or when `write` refuses a piece (false).
    using ByteSink = std::function<bool(const std::uint8_t*, std::size_t)>;
    Result<> WriteTo(const ByteSink& write) const;

  private:
    std::uint16_t PartsPerFrame() const;
    MovieLayout Plan() const;
    Bytes Header(const MovieLayout& layout) const;
    Bytes Tables(const MovieLayout& layout) const;
    Result<> Write(const MovieLayout& layout, const ByteSink& write) const;

    std::uint16_t width_ = 0;
    std::uint16_t height_ = 0;
    std::uint16_t originX_ = 0;
    std::uint16_t originY_ = 0;
    Palette palette_{};
    SoundFormat sound_;
    FrameTablePlacement placement_ = FrameTablePlacement::AfterHeader;
    std::uint16_t partsPerFrame_ = 0;
    std::optional<std::array<std::uint8_t, 814>> keptHeader_;
    std::uint64_t limit_ = kMaxMovieBytes;
    PayloadReader readPayload_;
    std::vector<std::vector<Part>> frames_;
    // Kept as frames are added, for FileSize.
    std::size_t mostParts_ = 0;
    std::uint64_t payloadBytes_ = 0;
};

// The SoundFlags and raw SliceSize a header gets for `sound`.
std::uint16_t SoundFlagsFor(const SoundFormat& sound);
std::uint16_t RawSliceSizeFor(const SoundFormat& sound);

// The sound's shape as the player derives it from that header.
SoundShape ShapeOf(const SoundFormat& sound);

} // namespace orvane::encoder
