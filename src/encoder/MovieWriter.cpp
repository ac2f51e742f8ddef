/*
 * Lays out and writes a VMD movie from frames of parts. AddFrame keeps running totals of parts and
 * payload bytes. Fits checks the 16-bit counts and the size limit. Plan places the tables and each
 * frame's payloads, and Header and Tables turn that plan into bytes. Write sends them to a sink in
 * the order the plan assumed. WriteTo and BuildWithLayout both run Fits before Plan. The sound
 * helpers derive the header's SoundFlags and SliceSize from a SoundFormat.
 */
#include "MovieWriter.h"

#include "container/VmdLayout.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace orvane::encoder {
namespace {

// The video data of a video part: what follows its palette prefix.
std::span<const std::uint8_t> VideoDataOf(const Part& p) {
    std::span<const std::uint8_t> data(p.payload);
    // Only a part flagged as carrying a palette has the prefix; a payload shorter than the prefix
    // leaves an empty span.
    if ((p.entry[vmd::kPartFlags] & vmd::kPartFlagPalette) != 0)
        data = data.subspan(std::min(data.size(), vmd::kPalettePrefixSize));
    return data;
}

// The unpacked length a packed video part announces, or 0.
std::uint32_t UnpackedLengthOf(const Part& p) {
    const auto data = VideoDataOf(p);
    // A set high bit in the method byte marks packed data, whose next four bytes are the
    // little-endian unpacked length; for example, 0x81 00 10 00 00 gives 4096.
    if (data.size() < 5 || (data[0] & 0x80) == 0)
        return 0;
    const std::uint32_t length =
        static_cast<std::uint32_t>(data[1]) | static_cast<std::uint32_t>(data[2]) << 8 |
        static_cast<std::uint32_t>(data[3]) << 16 | static_cast<std::uint32_t>(data[4]) << 24;
    // A length with its top bit set counts as 0, so it never raises VideoBufferSize.
    return (length & 0x80000000u) != 0 ? 0 : length;
}

std::uint32_t U32(std::size_t n) {
    return static_cast<std::uint32_t>(n);
}

} // namespace

std::uint16_t SoundFlagsFor(const SoundFormat& sound) {
    // Stereo 8-bit adds the stereo bit. Stereo 16-bit adds it, plus the interleaved bit unless
    // marked by a negative SliceSize only. Interleaved 16-bit adds only the interleaved bit, and
    // mono layouts add nothing.
    std::uint16_t flags = sound.extraFlags;
    switch (sound.layout) {
    case SoundLayout::Stereo8:
        flags |= vmd::kSoundStereo;
        break;
    case SoundLayout::Stereo16:
        flags |= vmd::kSoundStereo;
        if (sound.stereo16 != Stereo16Marking::NegativeSliceSize)
            flags |= vmd::kSoundInterleaved16;
        break;
    case SoundLayout::Interleaved16:
        flags |= vmd::kSoundInterleaved16;
        break;
    default:
        break;
    }
    return flags;
}

std::uint16_t RawSliceSizeFor(const SoundFormat& sound) {
    const bool negative =
        sound.layout == SoundLayout::Mono16 || (sound.layout == SoundLayout::Stereo16 &&
                                                sound.stereo16 != Stereo16Marking::InterleavedBit);
    // The negative size is stored as 16-bit two's complement: a slice of 1024 becomes 0x10000 -
    // 1024 = 0xFC00.
    return negative ? static_cast<std::uint16_t>(0x10000u - sound.sliceSize) : sound.sliceSize;
}

SoundShape ShapeOf(const SoundFormat& sound) {
    // Derived from the same fields the header gets, so the shape matches what is read back from
    // the file.
    return DeriveSoundShape(RawSliceSizeFor(sound), sound.sliceCount, SoundFlagsFor(sound));
}

MovieWriter& MovieWriter::SetSize(std::uint16_t width, std::uint16_t height) {
    width_ = width;
    height_ = height;
    return *this;
}
MovieWriter& MovieWriter::SetOrigin(std::uint16_t x, std::uint16_t y) {
    originX_ = x;
    originY_ = y;
    return *this;
}
MovieWriter& MovieWriter::SetPalette(const Palette& palette) {
    palette_ = palette;
    return *this;
}
MovieWriter& MovieWriter::SetSound(const SoundFormat& sound) {
    sound_ = sound;
    return *this;
}
MovieWriter& MovieWriter::SetFrameTablePlacement(FrameTablePlacement placement) {
    placement_ = placement;
    return *this;
}
MovieWriter& MovieWriter::SetPartsPerFrame(std::uint16_t parts) {
    partsPerFrame_ = parts;
    return *this;
}
MovieWriter& MovieWriter::KeepHeader(const std::array<std::uint8_t, 814>& stored) {
    keptHeader_ = stored;
    return *this;
}
MovieWriter& MovieWriter::SetSizeLimit(std::uint64_t bytes) {
    // Capped at kMaxMovieBytes, so a larger request cannot go past what the file's fields address.
    limit_ = std::min(bytes, kMaxMovieBytes);
    return *this;
}
MovieWriter& MovieWriter::SetPayloadReader(PayloadReader read) {
    readPayload_ = std::move(read);
    return *this;
}
MovieWriter& MovieWriter::AddFrame(std::vector<Part> parts) {
    // Running totals let FileSize, and Fits in the common case, work without rescanning every
    // frame.
    mostParts_ = std::max(mostParts_, parts.size());
    for (const Part& p : parts)
        payloadBytes_ += p.PayloadSize();
    frames_.push_back(std::move(parts));
    return *this;
}

std::uint16_t MovieWriter::PartsPerFrame() const {
    // A set count never lowers the value below the most parts of any frame; the 0xFFFF cap matches
    // the 16-bit header field, a case Fits refuses anyway.
    return static_cast<std::uint16_t>(
        std::min<std::size_t>(std::max<std::size_t>(partsPerFrame_, mostParts_), 0xFFFF));
}

std::uint64_t MovieWriter::FileSize() const {
    const std::uint64_t perFrame =
        vmd::kFrameEntrySize +
        std::uint64_t{std::max<std::size_t>(partsPerFrame_, mostParts_)} * vmd::kPartEntrySize;
    return vmd::kFileHeaderBytes + frames_.size() * perFrame + payloadBytes_;
}

Result<> MovieWriter::Fits() const {
    // The header's FrameCount and PartsPerFrame are 16-bit fields.
    if (frames_.size() > 0xFFFF)
        return Failure("the movie would have " + std::to_string(frames_.size()) +
                       " frames; it can hold 65535");
    if (mostParts_ > 0xFFFF)
        return Failure("a frame would have " + std::to_string(mostParts_) +
                       " parts; a movie can hold 65535 a frame");
    if (FileSize() <= limit_)
        return {};
    // The first frame whose data ends past the limit, counting the header and
    // the tables' entries up to it: where a writer adding frame after frame
    // has to stop.
    const std::uint64_t perFrame =
        vmd::kFrameEntrySize + std::uint64_t{PartsPerFrame()} * vmd::kPartEntrySize;
    std::uint64_t size = vmd::kFileHeaderBytes;
    std::size_t at = 0;
    // The last frame is never summed, because the whole file is known to pass the limit, so a loop
    // that ends without a break leaves `at` on that frame. For example, with 3 frames passing only
    // at frame 2, `at` runs through 0 and 1 and stops at 2.
    for (; at + 1 < frames_.size(); ++at) {
        size += perFrame;
        for (const Part& p : frames_[at])
            size += p.PayloadSize();
        if (size > limit_)
            break;
    }
    return Failure(
        "the movie would pass " +
        (limit_ == kMaxMovieBytes ? std::string("4 GiB") : std::to_string(limit_) + " bytes") +
        " at frame " + std::to_string(at) +
        (limit_ == kMaxMovieBytes ? ", the largest a movie file can address"
                                  : ", the most it may take"));
}

MovieLayout MovieWriter::Plan() const {
    MovieLayout layout;
    std::uint32_t largestVideo = 0;
    std::uint32_t largestUnpacked = 0;
    for (const auto& frame : frames_) {
        for (const Part& p : frame) {
            if (p.Type() != vmd::kPartVideo)
                continue;
            // FrameDataSize comes from the largest video payload, palette prefix included.
            largestVideo = std::max(largestVideo, U32(p.PayloadSize()));
            // A stored part is the kept header's movie's own: that header's
            // VideoBufferSize covers it.
            if (!p.stored)
                largestUnpacked = std::max(largestUnpacked, UnpackedLengthOf(p));
        }
    }
    layout.partsPerFrame = PartsPerFrame();
    layout.frameDataSize = largestVideo;
    layout.videoBufferSize = largestUnpacked;
    // With a kept header, its stored sizes can only be raised, never lowered.
    if (keptHeader_) {
        const auto stored32 = [&](std::size_t at) {
            const std::uint8_t* f = keptHeader_->data() + at;
            return static_cast<std::uint32_t>(f[0] | f[1] << 8 | f[2] << 16) |
                   static_cast<std::uint32_t>(f[3]) << 24;
        };
        layout.frameDataSize = std::max(layout.frameDataSize, stored32(vmd::kFrameDataSize));
        layout.videoBufferSize = std::max(layout.videoBufferSize, stored32(vmd::kVideoBufferSize));
    }
    const std::size_t payloadBytes = static_cast<std::size_t>(payloadBytes_);

    const std::size_t tableBytes =
        frames_.size() * (vmd::kFrameEntrySize + layout.partsPerFrame * vmd::kPartEntrySize);
    std::size_t payloadPos = vmd::kFileHeaderBytes;
    // With AfterHeader, the tables follow the header and the payloads follow the tables; with
    // AtEnd, the payloads follow the header and the frame table comes after them.
    if (placement_ == FrameTablePlacement::AfterHeader) {
        layout.frameTableOffset = U32(vmd::kFileHeaderBytes);
        payloadPos += tableBytes;
    } else {
        layout.frameTableOffset = U32(vmd::kFileHeaderBytes + payloadBytes);
    }
    // The part table always directly follows the frame table, just as Tables writes them back to
    // back.
    layout.partTableOffset = U32(layout.frameTableOffset + frames_.size() * vmd::kFrameEntrySize);
    for (const auto& frame : frames_) {
        // Each frame's position is its first payload byte; a frame with no payload shares the next
        // frame's position.
        layout.framePositions.push_back(U32(payloadPos));
        for (const Part& p : frame)
            payloadPos += p.PayloadSize();
    }
    return layout;
}

Bytes MovieWriter::Header(const MovieLayout& layout) const {
    Bytes h(vmd::kFileHeaderBytes, 0);
    std::uint8_t* f = h.data() + 2; // header image: file offset - 2
    // The first two bytes hold the header size; the 814-byte image that the vmd offsets address
    // starts after them.
    PutU16(h.data(), vmd::kHeaderSize);
    PutU16(f + vmd::kFrameCount, static_cast<std::uint16_t>(frames_.size()));
    // Copying the kept header overwrites the count written above, so the count, the part count,
    // both sizes and the table offset are written again. Size, origin, palette and sound stay as
    // stored.
    if (keptHeader_) {
        std::copy(keptHeader_->begin(), keptHeader_->end(), f);
        PutU16(f + vmd::kFrameCount, static_cast<std::uint16_t>(frames_.size()));
        PutU16(f + vmd::kPartsPerFrame, layout.partsPerFrame);
        PutU32(f + vmd::kFrameDataSize, layout.frameDataSize);
        PutU32(f + vmd::kVideoBufferSize, layout.videoBufferSize);
        PutU32(f + vmd::kFrameTableOffset, layout.frameTableOffset);
        return h;
    }
    PutU16(f + vmd::kOriginX, originX_);
    PutU16(f + vmd::kOriginY, originY_);
    PutU16(f + vmd::kWidth, width_);
    PutU16(f + vmd::kHeight, height_);
    // HasSound is set only for a layout other than None; the sound fields are written either way.
    PutU16(f + vmd::kFlags, sound_.layout == SoundLayout::None ? 0 : vmd::kFlagHasSound);
    PutU16(f + vmd::kPartsPerFrame, layout.partsPerFrame);
    std::copy(palette_.begin(), palette_.end(), f + vmd::kPaletteData);
    PutU32(f + vmd::kFrameDataSize, layout.frameDataSize);
    PutU32(f + vmd::kVideoBufferSize, layout.videoBufferSize);
    PutU16(f + vmd::kSampleRate, sound_.sampleRate);
    PutU16(f + vmd::kSliceSize, RawSliceSizeFor(sound_));
    PutU16(f + vmd::kSliceCount, sound_.sliceCount);
    PutU16(f + vmd::kSoundFlags, SoundFlagsFor(sound_));
    PutU32(f + vmd::kFrameTableOffset, layout.frameTableOffset);
    return h;
}

Bytes MovieWriter::Tables(const MovieLayout& layout) const {
    Bytes tables;
    for (std::uint32_t pos : layout.framePositions) {
        // Each frame entry is two zero bytes, then the frame's payload position.
        AppendU16(tables, 0);
        AppendU32(tables, pos);
    }
    for (const auto& frame : frames_) {
        // Rows shorter than partsPerFrame are padded with all-zero entries, that is, Type 0.
        for (std::size_t i = 0; i < layout.partsPerFrame; ++i) {
            std::array<std::uint8_t, 16> entry{};
            if (i < frame.size()) {
                entry = frame[i].entry;
                // A part whose Size field carries something else keeps the value it was given.
                if (frame[i].sizeFromPayload)
                    PutU32(&entry[vmd::kPartSize], U32(frame[i].PayloadSize()));
            }
            tables.insert(tables.end(), entry.begin(), entry.end());
        }
    }
    return tables;
}

Result<> MovieWriter::Write(const MovieLayout& layout, const ByteSink& write) const {
    const Failure refused("the output took no more bytes");
    const Bytes header = Header(layout);
    if (!write(header.data(), header.size()))
        return refused;
    // One buffer is reused for every stored payload, so at most one is held at a time.
    Bytes stored; // one stored payload at a time
    const auto payloads = [&]() -> Result<> {
        for (const auto& frame : frames_) {
            for (const Part& p : frame) {
                const Bytes* bytes = &p.payload;
                if (p.stored) {
                    if (!readPayload_)
                        return Failure("a part's bytes are stored elsewhere, with no reader");
                    if (auto read = readPayload_(*p.stored, stored); !read)
                        return read;
                    bytes = &stored;
                }
                // An empty payload makes no call to the sink. A sink returning false stops the
                // write, and the bytes sent before it stay sent.
                if (!bytes->empty() && !write(bytes->data(), bytes->size()))
                    return refused;
            }
        }
        return {};
    };
    const Bytes tables = Tables(layout);
    // This order must match Plan's offsets, which assumed the same placement.
    if (placement_ == FrameTablePlacement::AfterHeader) {
        if (!write(tables.data(), tables.size()))
            return refused;
        return payloads();
    }
    if (auto written = payloads(); !written)
        return written;
    if (!write(tables.data(), tables.size()))
        return refused;
    return {};
}

Result<> MovieWriter::WriteTo(const ByteSink& write) const {
    // Fits runs first, so an oversized movie fails before any byte reaches the sink.
    if (auto fits = Fits(); !fits)
        return fits;
    return Write(Plan(), write);
}

BuiltMovie MovieWriter::BuildWithLayout() const {
    if (auto fits = Fits(); !fits)
        throw std::length_error(fits.Error().Message());
    BuiltMovie built;
    built.layout = Plan();
    Bytes& file = built.bytes;
    file.reserve(static_cast<std::size_t>(FileSize()));
    // This sink always accepts the bytes, so the only failure left is a stored payload that cannot
    // be read.
    const auto written = Write(built.layout, [&file](const std::uint8_t* data, std::size_t n) {
        file.insert(file.end(), data, data + n);
        return true;
    });
    if (!written)
        throw std::runtime_error(written.Error().Message());
    return built;
}

} // namespace orvane::encoder
