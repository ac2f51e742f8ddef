#include "TVMD.h"

#include "LittleEndian.h"
#include "MovieErrors.h"
#include "VmdLayout.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

// The most bytes one packed byte can stand for: an extended match of 273 bytes
// costs 3 bytes plus a flag bit. A packed part can never unpack to more than
// this many times its own size, so a larger unpack buffer is never needed.
constexpr std::uint64_t kMaxLZExpansion = 88;

// See MaxUsefulMethodBytes.
constexpr std::uint64_t kMethodBytesPerPixel = 4;
constexpr std::uint64_t kMethodBytesAllowance = 512;

// The largest Size among the video parts of the part table.
std::uint64_t LargestVideoPart(const Buffer& partTable) {
    std::uint64_t largest = 0;
    for (std::size_t at = 0; at + vmd::kPartEntrySize <= partTable.size();
         at += vmd::kPartEntrySize) {
        const std::uint8_t* entry = partTable.data() + at;
        if (entry[vmd::kPartType] == vmd::kPartVideo)
            largest = std::max<std::uint64_t>(largest, LoadU32(entry + vmd::kPartSize));
    }
    return largest;
}

} // namespace

std::uint64_t MaxUsefulMethodBytes(std::uint64_t pixels) {
    return pixels * kMethodBytesPerPixel + kMethodBytesAllowance;
}

std::uint64_t TVMD::PartUsefulBytes(vmd::VideoMethod method) const {
    const std::uint64_t frameSize = FrameBuffer.size();
    const std::uint64_t start = static_cast<std::uint64_t>(PartTop) *
                                    static_cast<std::uint64_t>(std::max(facts_.MovieWidth, 0)) +
                                static_cast<std::uint64_t>(PartLeft);
    if (start >= frameSize || PartHeight <= 0)
        return 0;
    const std::uint64_t width = static_cast<std::uint64_t>(std::max(PartWidth, 1));
    const std::uint64_t rectangle = width * static_cast<std::uint64_t>(PartHeight);
    // The pixels of the part that can land in the frame image.
    const std::uint64_t landing = std::min(rectangle, frameSize - start);
    if (method == vmd::VideoMethod::Raw) // raw lines: whole lines, up to the one the frame ends in
        return std::min(rectangle, landing + width);
    return MaxUsefulMethodBytes(landing);
}

TVMD::TVMD(const std::string& path) : path_(path) {
    isOpen_ = File.Open(path);
}

TVMD::TVMD(const std::string& path, const MovieFacts& facts) : TVMD(path) {
    facts_ = facts;
    Palette.SetEntries(0, 256, 0, &facts_.Header[vmd::kPaletteData]);
    FrameBuffer = Buffer(static_cast<std::uint64_t>(std::max(facts_.MovieWidth, 0)) *
                         static_cast<std::uint64_t>(std::max(facts_.MovieHeight, 0)));
    AudioRing = Buffer(facts_.Sound.ringBytes);
}

bool TVMD::Refuse(std::string reason) {
    loadError_ = std::move(reason);
    return false;
}

void TVMD::NoteDecodeIssue(const char* what) {
    if (decodeIssue_.empty()) {
        decodeIssue_ = what;
        decodeIssueFrame_ = decodingFrame_;
    }
}

bool TVMD::LoadHeader() {
    loadError_.clear();
    if (!isOpen_) {
        const std::string& why = File.OpenError();
        return Refuse(why.empty() ? std::string("the file cannot be opened")
                                  : "the file cannot be opened: " + why);
    }
    // A read that fails says which part of the file it was for.
    const char* place = "the header";
    try {
        return LoadTables(place);
    } catch (const MovieIOError& e) {
        if (!e.Where().empty())
            throw;
        throw MovieIOError(e.Code(), place);
    }
}

bool TVMD::LoadTables(const char*& place) {
    std::uint8_t sizeBytes[2];
    File.ReadAll(sizeBytes, 2);
    HeaderSize = LoadU16(sizeBytes);
    if (HeaderSize != vmd::kHeaderSize) {
        return Refuse("not a VMD movie (header size " + std::to_string(HeaderSize) +
                      ", expected 814)");
    }
    std::array<std::uint8_t, 814> header;
    File.ReadAll(header.data(), header.size());
    // Kept aside until the movie is accepted: a refused movie has no facts.
    const MovieFacts facts = ReadMovieFacts(header);

    const std::uint64_t fileSize = File.Size();
    const std::uint64_t frameCount = facts.HeaderU16(vmd::kFrameCount);
    const std::uint64_t partsPerFrame = facts.HeaderU16(vmd::kPartsPerFrame);
    const std::uint64_t width = facts.HeaderU16(vmd::kWidth);
    const std::uint64_t height = facts.HeaderU16(vmd::kHeight);

    // Headers the decoders cannot play safely are refused before anything is allocated.
    const SoundShape& sound = facts.Sound;
    if (std::string why = HeaderRefusal(width, height, facts.HasSound() ? &sound : nullptr);
        !why.empty())
        return Refuse(std::move(why));

    place = "the frame table";
    FrameTable = Buffer(frameCount * vmd::kFrameEntrySize);
    File.Seek(facts.HeaderU32(vmd::kFrameTableOffset));
    File.ReadAll(FrameTable.data(), FrameTable.size());

    place = "the part table";
    // The part table is read whole; one that would run past the end of the file
    // fails as that read would, before anything is allocated for it.
    const std::uint64_t partTableBytes = frameCount * partsPerFrame * vmd::kPartEntrySize;
    if (partTableBytes > fileSize - std::min(fileSize, File.Position())) {
        throw MovieIOError(kReadEndedEarly);
    }
    PartTable = Buffer(partTableBytes);
    File.ReadAll(PartTable.data(), PartTable.size());
    place = "the header";

    Palette.SetEntries(0, 256, 0, &facts.Header[vmd::kPaletteData]);

    // FrameData holds the largest video part the tables hold, as far as the
    // file can hold it and the frame can put it to use: beyond the palette,
    // the method byte and what the method can use (packed, at most 9 bytes
    // for 8 unpacked ones), a part's bytes can change nothing. Packed data
    // never unpacks to more than kMaxLZExpansion times the part, nor is more
    // unpacked than the method can use.
    const std::uint64_t usefulMethodBytes = MaxUsefulMethodBytes(width * height);
    const std::uint64_t frameDataSize = std::min(
        {static_cast<std::uint64_t>(facts.HeaderU32(vmd::kFrameDataSize)), fileSize,
         LargestVideoPart(PartTable), vmd::kPalettePrefixSize + 1 + 2 * usefulMethodBytes});
    const std::uint64_t videoBufferSize =
        std::min({static_cast<std::uint64_t>(facts.HeaderU32(vmd::kVideoBufferSize)),
                  frameDataSize * kMaxLZExpansion, usefulMethodBytes});
    FrameData = Buffer(frameDataSize + vmd::kBufferSlack);
    UnpackBuffer = Buffer(videoBufferSize + vmd::kBufferSlack);

    FrameBuffer = Buffer(width * height);
    AudioRing = Buffer(sound.ringBytes);
    AudioSlot = 0;
    facts_ = facts;
    return true;
}

void TVMD::RestoreState(const DecodeState& state) {
    if (state.FrameBuffer.size() == FrameBuffer.size())
        FrameBuffer = state.FrameBuffer;
    Palette = state.Palette;
    if (state.AudioRing.size() == AudioRing.size())
        AudioRing = state.AudioRing;
    AudioSlot = state.AudioSlot;
    PredictorL = state.PredictorL;
    PredictorR = state.PredictorR;
}

void TVMD::ResetState() {
    if (!FrameBuffer.empty())
        std::memset(FrameBuffer.data(), 0, FrameBuffer.size());
    Palette.SetEntries(0, 256, 0, &facts_.Header[vmd::kPaletteData]);
    if (!AudioRing.empty())
        std::memset(AudioRing.data(), 0, AudioRing.size());
    AudioSlot = 0;
    PredictorL = 0;
    PredictorR = 0;
}

PictureView TVMD::Picture() const {
    return {FrameBuffer.span(), facts_.MovieWidth, facts_.MovieHeight, Palette};
}

std::uint64_t TVMD::FramePosition(std::size_t n) const {
    return LoadU32(FrameTable.data() + n * vmd::kFrameEntrySize + vmd::kFramePosition);
}

PartCursor TVMD::PartsOf(std::size_t n) const {
    return PartCursor(PartTable.data(), HeaderU16(vmd::kPartsPerFrame), n);
}

std::vector<StoredPart> TVMD::StoredParts(std::size_t n) const {
    std::vector<StoredPart> parts;
    std::uint64_t position = FramePosition(n);
    for (PartCursor part = PartsOf(n); part.Next();) {
        StoredPart stored;
        std::copy_n(part.Entry(), stored.entry.size(), stored.entry.begin());
        stored.offset = position;
        if (part.Type() != vmd::kPartStayInPlace)
            stored.size = LoadU32(part.Entry() + vmd::kPartSize);
        position += stored.size;
        parts.push_back(stored);
    }
    return parts;
}

} // namespace orvane
