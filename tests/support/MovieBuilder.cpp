/*
 * Turns the builder's calls into a movie file. Size, palette, sound and frame calls go straight to
 * the encoder's MovieWriter, while buffer-size overrides and patches are only stored.
 * BuildWithLayout asks the writer for bytes and their layout, then applies the stored changes to
 * that copy. The free functions make Part values whose entries the writer copies as given.
 */
#include "MovieBuilder.h"

#include "container/VmdLayout.h"

#include <algorithm>
#include <stdexcept>

namespace orvane::testing {
namespace {

// Low byte first, with bytes above `width` dropped. For example, 0x12345678 at width 2 gives 78
// 56.
Bytes LittleEndian(std::uint32_t value, std::size_t width) {
    Bytes b(width);
    for (std::size_t i = 0; i < width; ++i)
        b[i] = static_cast<std::uint8_t>(value >> (8 * i));
    return b;
}

// Sets only the Type byte; the payload is moved in.
Part Typed(std::uint8_t type, Bytes payload) {
    Part p;
    p.entry[vmd::kPartType] = type;
    p.payload = std::move(payload);
    return p;
}

} // namespace

MovieBuilder& MovieBuilder::SetSize(std::uint16_t width, std::uint16_t height) {
    writer_.SetSize(width, height);
    return *this;
}
MovieBuilder& MovieBuilder::SetOrigin(std::uint16_t x, std::uint16_t y) {
    writer_.SetOrigin(x, y);
    return *this;
}
MovieBuilder& MovieBuilder::SetPalette(const Palette& palette) {
    writer_.SetPalette(palette);
    return *this;
}
MovieBuilder& MovieBuilder::SetSound(const SoundFormat& sound) {
    writer_.SetSound(sound);
    return *this;
}
MovieBuilder& MovieBuilder::SetFrameTablePlacement(FrameTablePlacement placement) {
    writer_.SetFrameTablePlacement(placement);
    return *this;
}
// Stored, not passed to the writer: it is written over the writer's own value at build time, after
// the writer has worked out its defaults.
MovieBuilder& MovieBuilder::SetFrameDataSize(std::uint32_t size) {
    frameDataSize_ = size;
    return *this;
}
MovieBuilder& MovieBuilder::SetVideoBufferSize(std::uint32_t size) {
    videoBufferSize_ = size;
    return *this;
}
MovieBuilder& MovieBuilder::SetPartsPerFrame(std::uint16_t parts) {
    writer_.SetPartsPerFrame(parts);
    return *this;
}
MovieBuilder& MovieBuilder::AddFrame(std::vector<Part> parts) {
    writer_.AddFrame(std::move(parts));
    return *this;
}

// Header offsets count from the header image, which starts at file byte 2. For example, header
// offset 10 patches file bytes 12 and 13.
MovieBuilder& MovieBuilder::PatchHeaderU16(std::size_t headerOffset, std::uint16_t value) {
    return PatchFileBytes(headerOffset + 2, LittleEndian(value, 2));
}
MovieBuilder& MovieBuilder::PatchHeaderU32(std::size_t headerOffset, std::uint32_t value) {
    return PatchFileBytes(headerOffset + 2, LittleEndian(value, 4));
}
// Frame and part are unused for a File patch: the offset is absolute.
MovieBuilder& MovieBuilder::PatchFileBytes(std::size_t fileOffset, const Bytes& bytes) {
    patches_.push_back({Target::File, 0, 0, fileOffset, bytes});
    return *this;
}
// Kept relative to the frame's entry. The frame table's place is only known once the writer has
// laid the file out.
MovieBuilder& MovieBuilder::SetFramePosition(std::size_t frame, std::uint32_t position) {
    patches_.push_back(
        {Target::FrameEntry, frame, 0, vmd::kFramePosition, LittleEndian(position, 4)});
    return *this;
}
MovieBuilder& MovieBuilder::PatchPartU8(std::size_t frame, std::size_t part, std::size_t field,
                                        std::uint8_t value) {
    patches_.push_back({Target::PartEntry, frame, part, field, Bytes{value}});
    return *this;
}
MovieBuilder& MovieBuilder::PatchPartU16(std::size_t frame, std::size_t part, std::size_t field,
                                         std::uint16_t value) {
    patches_.push_back({Target::PartEntry, frame, part, field, LittleEndian(value, 2)});
    return *this;
}
MovieBuilder& MovieBuilder::PatchPartU32(std::size_t frame, std::size_t part, std::size_t field,
                                         std::uint32_t value) {
    patches_.push_back({Target::PartEntry, frame, part, field, LittleEndian(value, 4)});
    return *this;
}
MovieBuilder& MovieBuilder::TruncateAt(std::size_t n) {
    truncateAt_ = n;
    return *this;
}

// Const and repeatable: each call starts from fresh writer output. The steps run in a fixed order:
// buffer sizes first, then patches in the order they were added (a later patch overwrites an
// earlier one), and the cut last.
BuiltMovie MovieBuilder::BuildWithLayout() const {
    BuiltMovie built = writer_.BuildWithLayout();
    Bytes& file = built.bytes;
    MovieLayout& layout = built.layout;
    // Both the returned layout and the header bytes are updated, so the two agree.
    if (frameDataSize_) {
        layout.frameDataSize = *frameDataSize_;
        std::copy_n(LittleEndian(*frameDataSize_, 4).begin(), 4,
                    file.begin() + 2 + vmd::kFrameDataSize);
    }
    if (videoBufferSize_) {
        layout.videoBufferSize = *videoBufferSize_;
        std::copy_n(LittleEndian(*videoBufferSize_, 4).begin(), 4,
                    file.begin() + 2 + vmd::kVideoBufferSize);
    }
    // A part patch is placed by its frame's row in the part table. With 2 parts per frame, frame 1
    // part 1 is entry 3, at partTableOffset + 3 × kPartEntrySize + field.
    for (const Patch& p : patches_) {
        std::size_t at = p.offset;
        if (p.target == Target::FrameEntry)
            at += layout.frameTableOffset + p.frame * vmd::kFrameEntrySize;
        else if (p.target == Target::PartEntry)
            at += layout.partTableOffset +
                  (p.frame * layout.partsPerFrame + p.part) * vmd::kPartEntrySize;
        // The first test keeps `file.size() - at` from wrapping below zero. A patch ending exactly
        // at the file's end is allowed.
        if (at > file.size() || p.bytes.size() > file.size() - at)
            throw std::out_of_range("movie patch outside the file");
        std::copy(p.bytes.begin(), p.bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    }
    // A cut at or past the file's length leaves the file as it is; it never grows it.
    if (truncateAt_ && *truncateAt_ < file.size())
        file.resize(*truncateAt_);
    return built;
}

Part AudioPart(std::uint8_t audioKind, Bytes payload) {
    Part p = Typed(vmd::kPartAudio, std::move(payload));
    p.entry[vmd::kPartAudioKind] = audioKind;
    return p;
}

Part OtherPart(std::uint8_t type, Bytes payload) {
    return Typed(type, std::move(payload));
}

// The flag keeps the Size written here instead of one taken from the empty payload.
Part StayInPlacePart(std::uint32_t size) {
    Part p = Typed(vmd::kPartStayInPlace, {});
    PutU32(&p.entry[vmd::kPartSize], size);
    p.sizeFromPayload = false;
    return p;
}

Part EndPart() {
    return Typed(vmd::kPartEnd, {});
}

// The whole 16-byte entry is copied as given, Size included.
Part RawPart(const std::array<std::uint8_t, 16>& entry, Bytes payload) {
    Part p;
    p.entry = entry;
    p.payload = std::move(payload);
    p.sizeFromPayload = false;
    return p;
}

} // namespace orvane::testing
