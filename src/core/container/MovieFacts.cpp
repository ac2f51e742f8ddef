/*
 * Reads header fields straight from the stored 814-byte image and builds MovieFacts from it; the
 * sound shape is derived only when the has-sound flag is set, so Sound stays zeroed otherwise.
 */
#include "MovieFacts.h"

#include "LittleEndian.h"
#include "MovieLimits.h"
#include "VmdLayout.h"

namespace orvane {

std::uint16_t MovieFacts::HeaderU16(std::size_t offset) const {
    return LoadU16(&Header[offset]);
}
std::uint32_t MovieFacts::HeaderU32(std::size_t offset) const {
    return LoadU32(&Header[offset]);
}
bool MovieFacts::HasSound() const {
    return (HeaderU16(vmd::kFlags) & vmd::kFlagHasSound) != 0;
}
std::uint16_t MovieFacts::SoundFlags() const {
    return HeaderU16(vmd::kSoundFlags);
}
std::int32_t MovieFacts::GetFrameCount() const {
    return HeaderU16(vmd::kFrameCount);
}
std::int32_t MovieFacts::GetSliceCount() const {
    return HeaderU16(vmd::kSliceCount);
}
std::int32_t MovieFacts::GetSampleRate() const {
    return HeaderU16(vmd::kSampleRate);
}

MovieFacts ReadMovieFacts(const std::array<std::uint8_t, 814>& header) {
    MovieFacts facts;
    facts.Header = header;
    facts.MovieWidth = facts.HeaderU16(vmd::kWidth);
    facts.MovieHeight = facts.HeaderU16(vmd::kHeight);
    if (!facts.HasSound())
        return facts;
    facts.Sound = DeriveSoundShape(facts.HeaderU16(vmd::kSliceSize),
                                   facts.HeaderU16(vmd::kSliceCount), facts.SoundFlags());
    // DeriveSoundShape above must read the raw slice size and rate first; the image is then
    // rewritten in place so later HeaderU16 reads give the played rate and the slice size's
    // magnitude.
    StoreU16(&facts.Header[vmd::kSampleRate],
             static_cast<std::uint16_t>(PlayedSampleRate(facts.HeaderU16(vmd::kSampleRate))));
    // From here on the header holds the slice size's magnitude.
    StoreU16(&facts.Header[vmd::kSliceSize], static_cast<std::uint16_t>(facts.Sound.sliceSize));
    return facts;
}

} // namespace orvane
