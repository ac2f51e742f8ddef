// The frame reader: moves to a frame's data and walks its part entries,
// handing video parts to the video decoder and audio parts to the slice loader.
#include "LittleEndian.h"
#include "MovieErrors.h"
#include "TVMD.h"
#include "VmdLayout.h"

#include <algorithm>

namespace orvane {

void TVMD::DecodeFrame(std::int32_t n, const DecodeListener& listener) {
    if (n < 0 || n >= GetFrameCount())
        return;
    decodingFrame_ = n;
    if (n == 0)
        Palette.SetEntries(0, 256, 0, &facts_.Header[vmd::kPaletteData]);

    const std::size_t frame = static_cast<std::size_t>(n);
    try {
        DecodeParts(frame, listener);
    } catch (const MovieIOError& e) {
        if (!e.Where().empty())
            throw;
        throw MovieIOError(e.Code(), "frame " + std::to_string(n) + "'s data");
    }
}

void TVMD::DecodeParts(std::size_t frame, const DecodeListener& listener) {
    File.Seek(FramePosition(frame));

    PartCursor part = PartsOf(frame);
    while (part.Next()) {
        if (listener.KeepDecoding && !listener.KeepDecoding())
            return;
        const std::uint8_t* entry = part.Entry();
        PartRead read;
        read.entry = entry;
        const std::uint64_t start = File.Position();
        if (part.Type() == vmd::kPartAudio) {
            if (HasSound())
                ReadAudioPart(entry[vmd::kPartAudioKind], read, listener);
        } else if (part.Type() == vmd::kPartVideo) {
            ReadVideoPart(entry, read);
        } else if (part.Type() != vmd::kPartStayInPlace) {
            File.Seek(File.Position() + LoadU32(entry + vmd::kPartSize));
        }
        if (listener.OnPart) {
            read.bytes = File.Position() - start;
            listener.OnPart(decodingFrame_, read);
        }
    }

    if (HasSound())
        AudioSlot = (AudioSlot + 1) % GetSliceCount();
}

void TVMD::ReadAudioPart(std::uint8_t audioKind, PartRead& read, const DecodeListener& listener) {
    read.audioRead = true;
    std::uint32_t mask = 0;
    if (audioKind == vmd::kAudioInitial) {
        std::uint8_t maskBytes[4];
        File.ReadAll(maskBytes, 4);
        mask = LoadU32(maskBytes);
        read.mask = mask;
    }
    read.slices = SlicesOfAudioPart(facts_.Sound, audioKind, mask);
    for (std::int32_t i = 0; i < read.slices.count; ++i)
        LoadAudioSlice(read.slices.Slot(i, AudioSlot), read.slices.IsSilent(i), listener);
    AudioSlot = read.slices.SlotAfter(AudioSlot);
}

void TVMD::ReadVideoPart(const std::uint8_t* entry, PartRead& read) {
    const std::int32_t left = LoadU16(entry + vmd::kPartLeft);
    const std::int32_t top = LoadU16(entry + vmd::kPartTop);
    PartLeft = left;
    PartTop = top;
    PartWidth = LoadU16(entry + vmd::kPartRight) - left + 1;
    PartHeight = LoadU16(entry + vmd::kPartBottom) - top + 1;

    // A part larger than FrameData, or than its rectangle can use (its
    // palette, the method byte and, packed or not, twice the method data its
    // pixels can use), is cut; the file position still moves past the whole
    // part, as a full read would.
    const std::uint32_t size = LoadU32(entry + vmd::kPartSize);
    const std::uint64_t useful =
        vmd::kPalettePrefixSize + 1 + 2 * PartUsefulBytes(vmd::VideoMethod::LineRuns);
    const std::size_t want =
        static_cast<std::size_t>(std::min<std::uint64_t>({size, FrameData.size(), useful}));
    std::size_t n = File.ReadSome(FrameData.data(), want);
    if (want < size) {
        NoteDecodeIssue("a video part is larger than the frame data buffer or than its rectangle "
                        "can use; it was cut");
        if (n == want) {
            const std::uint64_t end = File.Position() + (size - want);
            File.Seek(std::min(end, File.Size()));
        }
    }

    const std::uint8_t* data = FrameData.data();
    if (entry[vmd::kPartFlags] & vmd::kPartFlagPalette) {
        if (n < vmd::kPalettePrefixSize) {
            // The palette would come from bytes that are not part of this part.
            NoteDecodeIssue("a video part is too short for its palette; it was dropped");
            return;
        }
        Palette.SetEntries(0, 256, 0, data + 2);
        read.palette = true;
        data += vmd::kPalettePrefixSize;
        n -= vmd::kPalettePrefixSize;
    }
    read.headBytes = std::min(n, read.head.size());
    std::copy_n(data, read.headBytes, read.head.begin());
    if (n > 0)
        DecodeVideoPart(data, data + n);
}

} // namespace orvane
