#include "TVMD.h"

#include "LittleEndian.h"
#include "MovieErrors.h"
#include "VmdLayout.h"

#include <algorithm>

namespace orvane {

namespace {

// The most bytes one packed byte can stand for: an extended match of 273 bytes
// costs 3 bytes plus a flag bit. A packed part can never unpack to more than
// this many times its own size, so a larger unpack buffer is never needed.
constexpr std::uint64_t kMaxLZExpansion = 88;

} // namespace

TVMD::TVMD(const std::string& path) : Palette(std::make_unique<TPalete>()), path_(path) {
    IsOpen = File.Open(path);
}

std::uint16_t TVMD::HeaderU16(std::size_t offset) const {
    return LoadU16(&Header[offset]);
}
std::uint32_t TVMD::HeaderU32(std::size_t offset) const {
    return LoadU32(&Header[offset]);
}
bool TVMD::HasSound() const {
    return (HeaderU16(vmd::kFlags) & vmd::kFlagHasSound) != 0;
}
std::uint16_t TVMD::SoundFlags() const {
    return HeaderU16(vmd::kSoundFlags);
}

std::int32_t TVMD::GetFrameCount() const {
    return HeaderU16(vmd::kFrameCount);
}
std::int32_t TVMD::GetSliceCount() const {
    return HeaderU16(vmd::kSliceCount);
}
std::int32_t TVMD::GetSampleRate() const {
    return HeaderU16(vmd::kSampleRate);
}
std::int32_t TVMD::GetSlotBytes() const {
    return static_cast<std::int32_t>(Sound.slotBytes);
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
    if (!IsOpen)
        return Refuse("the file cannot be opened");

    std::uint8_t sizeBytes[2];
    File.ReadAll(sizeBytes, 2);
    HeaderSize = LoadU16(sizeBytes);
    if (HeaderSize != vmd::kHeaderSize) {
        return Refuse("not a VMD movie (header size " + std::to_string(HeaderSize) +
                      ", expected 814)");
    }
    File.ReadAll(Header.data(), Header.size());

    const std::uint64_t fileSize = File.Size();
    const std::uint64_t frameCount = HeaderU16(vmd::kFrameCount);
    const std::uint64_t partsPerFrame = HeaderU16(vmd::kPartsPerFrame);
    const std::uint64_t width = HeaderU16(vmd::kWidth);
    const std::uint64_t height = HeaderU16(vmd::kHeight);

    // Headers the decoders cannot play safely are refused before anything is allocated.
    if (width * height > kMaxFramePixels) {
        return Refuse("the picture is too large (" + std::to_string(width) + "x" +
                      std::to_string(height) + ")");
    }
    const SoundShape sound = HasSound()
                                 ? DeriveSoundShape(HeaderU16(vmd::kSliceSize),
                                                    HeaderU16(vmd::kSliceCount), SoundFlags())
                                 : SoundShape{};
    if (HasSound()) {
        if (sound.sliceCount == 0)
            return Refuse("the sound has no slices (slice count 0)");
        if (sound.sliceSize == 0)
            return Refuse("the sound has a slice size of 0");
        if (sound.sliceCount <= sound.spareSlots) {
            return Refuse("the sound's slice count (" + std::to_string(sound.sliceCount) +
                          ") leaves no slot for its initial slices");
        }
        if (sound.ringBytes > kMaxAudioRingBytes) {
            return Refuse("the sound ring is too large (" + std::to_string(sound.ringBytes) +
                          " bytes)");
        }
    }

    FrameTable = Buffer(frameCount * vmd::kFrameEntrySize);
    File.Seek(HeaderU32(vmd::kFrameTableOffset));
    File.ReadAll(FrameTable.data(), FrameTable.size());

    // The part table is read whole; one that would run past the end of the file
    // fails as that read would, before anything is allocated for it.
    const std::uint64_t partTableBytes = frameCount * partsPerFrame * vmd::kPartEntrySize;
    if (partTableBytes > fileSize - std::min(fileSize, File.Position())) {
        throw MovieIOError(kReadEndedEarly);
    }
    PartTable = Buffer(partTableBytes);
    File.ReadAll(PartTable.data(), PartTable.size());

    Palette->SetEntries(0, 256, 0, &Header[vmd::kPaletteData]);

    // A part is never larger than the file, and packed data never unpacks to more
    // than kMaxLZExpansion times the part, so sizes beyond that buy nothing.
    const std::uint64_t frameDataSize =
        std::min<std::uint64_t>(HeaderU32(vmd::kFrameDataSize), fileSize);
    const std::uint64_t videoBufferSize =
        std::min<std::uint64_t>(HeaderU32(vmd::kVideoBufferSize), frameDataSize * kMaxLZExpansion);
    FrameData = Buffer(frameDataSize + vmd::kBufferSlack);
    UnpackBuffer = Buffer(videoBufferSize + vmd::kBufferSlack);

    MovieWidth = static_cast<std::int32_t>(width);
    MovieHeight = static_cast<std::int32_t>(height);
    FrameBuffer = Buffer(width * height);

    if (!HasSound())
        return true;

    if (HeaderU16(vmd::kSampleRate) == 22222)
        StoreU16(&Header[vmd::kSampleRate], 22050);
    // From here on the header holds the slice size's magnitude.
    StoreU16(&Header[vmd::kSliceSize], static_cast<std::uint16_t>(sound.sliceSize));
    Sound = sound;
    BitsPerSample = sound.bitsPerSample;
    Channels = sound.channels;
    Stereo = sound.stereo;

    AudioRing = Buffer(sound.ringBytes);
    AudioSlot = 0;
    return true;
}

} // namespace orvane
