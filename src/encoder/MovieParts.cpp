/*
 * Builds frame parts by zeroing a 16-byte entry, setting its Type byte (and for audio its
 * AudioKind byte) and attaching the payload. The writer fills the entry's Size field later.
 */
#include "MovieParts.h"

#include "container/VmdLayout.h"

namespace orvane::encoder {
namespace {

Part Typed(std::uint8_t type, Bytes payload) {
    Part p;
    p.entry[vmd::kPartType] = type;
    p.payload = std::move(payload);
    return p;
}

Part AudioPart(std::uint8_t audioKind, Bytes payload) {
    Part p = Typed(vmd::kPartAudio, std::move(payload));
    p.entry[vmd::kPartAudioKind] = audioKind;
    return p;
}

} // namespace

Part VideoPart(const Rect& rect, Bytes videoData, const Palette* palette) {
    Part p = Typed(vmd::kPartVideo, {});
    PutU16(&p.entry[vmd::kPartLeft], rect.left);
    PutU16(&p.entry[vmd::kPartTop], rect.top);
    PutU16(&p.entry[vmd::kPartRight], rect.right);
    PutU16(&p.entry[vmd::kPartBottom], rect.bottom);
    // Zero bytes pad the prefix so that the 768 palette bytes end exactly where the video data
    // begins; with the 770-byte prefix that means two zeros.
    if (palette != nullptr) {
        p.entry[vmd::kPartFlags] = vmd::kPartFlagPalette;
        p.payload.assign(vmd::kPalettePrefixSize - palette->size(), 0);
        p.payload.insert(p.payload.end(), palette->begin(), palette->end());
    }
    Append(p.payload, videoData);
    return p;
}

Part AudioSlicePart(Bytes slicePayload) {
    return AudioPart(vmd::kAudioSlice, std::move(slicePayload));
}

Part SilentSlicePart() {
    return AudioPart(vmd::kAudioSilent, {});
}

Part InitialAudioPart(std::uint32_t mask, const std::vector<Bytes>& slicesInFileOrder) {
    Bytes payload;
    // The 32-bit mask comes first, then each slice's bytes, with no length between them.
    AppendU32(payload, mask);
    for (const Bytes& s : slicesInFileOrder)
        Append(payload, s);
    return AudioPart(vmd::kAudioInitial, std::move(payload));
}

} // namespace orvane::encoder
