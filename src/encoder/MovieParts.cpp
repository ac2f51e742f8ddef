#include "MovieParts.h"

#include "container/VmdLayout.h"

namespace orvane::testing {
namespace {

Part Typed(std::uint8_t type, Bytes payload) {
    Part p;
    p.entry[vmd::kPartType] = type;
    p.payload = std::move(payload);
    return p;
}

} // namespace

Part VideoPart(const Rect& rect, Bytes videoData, const Palette* palette) {
    Part p = Typed(vmd::kPartVideo, {});
    PutU16(&p.entry[vmd::kPartLeft], rect.left);
    PutU16(&p.entry[vmd::kPartTop], rect.top);
    PutU16(&p.entry[vmd::kPartRight], rect.right);
    PutU16(&p.entry[vmd::kPartBottom], rect.bottom);
    if (palette != nullptr) {
        p.entry[vmd::kPartFlags] = vmd::kPartFlagPalette;
        p.payload.assign(vmd::kPalettePrefixSize - palette->size(), 0);
        p.payload.insert(p.payload.end(), palette->begin(), palette->end());
    }
    Append(p.payload, videoData);
    return p;
}

Part AudioPart(std::uint8_t audioKind, Bytes payload) {
    Part p = Typed(vmd::kPartAudio, std::move(payload));
    p.entry[vmd::kPartAudioKind] = audioKind;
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
    AppendU32(payload, mask);
    for (const Bytes& s : slicesInFileOrder)
        Append(payload, s);
    return AudioPart(vmd::kAudioInitial, std::move(payload));
}

Part OtherPart(std::uint8_t type, Bytes payload) {
    return Typed(type, std::move(payload));
}

Part StayInPlacePart(std::uint32_t size) {
    Part p = Typed(vmd::kPartStayInPlace, {});
    PutU32(&p.entry[vmd::kPartSize], size);
    p.sizeFromPayload = false;
    return p;
}

Part EndPart() {
    return Typed(vmd::kPartEnd, {});
}

Part RawPart(const std::array<std::uint8_t, 16>& entry, Bytes payload) {
    Part p;
    p.entry = entry;
    p.payload = std::move(payload);
    p.sizeFromPayload = false;
    return p;
}

} // namespace orvane::testing
