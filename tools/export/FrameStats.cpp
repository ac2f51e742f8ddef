/*
 * Turns the part entries and head bytes the frame reader read into PartStats, using the vmd layout
 * offsets, and FrameStatsJson writes one JSON line per frame. Video parts give their rectangle,
 * palette flag, method and LZ window; audio parts give their kind and silent slices. Other types
 * give their type and size. DescribeFrame leaves issue empty for its caller to fill.
 */
#include "FrameStats.h"

#include "MovieJson.h"

#include "container/LittleEndian.h"
#include "container/VmdLayout.h"
#include "video/UnpackLZ.h"

#include <sstream>

namespace orvane {

FrameStats DescribeFrame(std::int32_t n, const std::vector<PartRead>& parts) {
    FrameStats stats;
    stats.frame = n;
    for (const PartRead& read : parts) {
        const std::uint8_t* entry = read.entry;
        PartStats part;
        part.type = entry[vmd::kPartType];
        // Size and type come from the entry for every part type; the remaining fields are filled
        // only for their own type.
        part.size = LoadU32(entry + vmd::kPartSize);
        if (part.type == vmd::kPartVideo) {
            part.left = LoadU16(entry + vmd::kPartLeft);
            part.top = LoadU16(entry + vmd::kPartTop);
            part.right = LoadU16(entry + vmd::kPartRight);
            part.bottom = LoadU16(entry + vmd::kPartBottom);
            part.palette = (entry[vmd::kPartFlags] & vmd::kPartFlagPalette) != 0;
            // The method is set only when head bytes were read, so a part without data writes
            // "method": null.
            if (read.headBytes > 0) {
                part.method = static_cast<int>(vmd::VideoMethodOf(read.head[0]));
                // lzExtended is set only for LZ-packed data. It reads true only when the whole
                // head was read and the 32-bit value at head offset 5 is kLZExtendedMarker; a
                // shorter head counts as plain.
                if (read.head[0] & vmd::kVideoPacked)
                    part.lzExtended = read.headBytes == read.head.size() &&
                                      LoadU32(read.head.data() + 5) == kLZExtendedMarker;
            }
        } else if (part.type == vmd::kPartAudio) {
            part.audioKind = entry[vmd::kPartAudioKind];
            // A movie without sound reads nothing of it (its slices stay empty).
            part.slices = read.slices.count;
            // Slice numbers are positions in load order, so silentSlices lists indices from 0 to
            // slices-1.
            for (int i = 0; i < part.slices; ++i)
                if (read.slices.IsSilent(i))
                    part.silentSlices.push_back(i);
        }
        stats.parts.push_back(std::move(part));
    }
    return stats;
}

namespace {

const char* AudioKindName(std::uint8_t kind) {
    switch (kind) {
    case vmd::kAudioSlice:
        return "slice";
    case vmd::kAudioInitial:
        return "initial";
    case vmd::kAudioSilent:
        return "silent";
    default:
        return "unknown";
    }
}

} // namespace

// The JSON is built by hand. Each part's keys depend on its type: video, audio, in-place, or
// other, which carries its raw type code.
std::string FrameStatsJson(const FrameStats& stats) {
    std::ostringstream j;
    j << "{\"frame\": " << stats.frame << ", \"parts\": [";
    for (std::size_t i = 0; i < stats.parts.size(); ++i) {
        const PartStats& p = stats.parts[i];
        j << (i ? ", " : "") << "{\"type\": ";
        if (p.type == vmd::kPartVideo) {
            j << "\"video\", \"size\": " << p.size << ", \"left\": " << p.left
              << ", \"top\": " << p.top << ", \"right\": " << p.right
              << ", \"bottom\": " << p.bottom << ", \"method\": ";
            if (p.method)
                j << *p.method;
            else
                j << "null";
            // Unset means the data is not LZ-packed ("none"); true gives "extended" and false
            // gives "plain".
            j << ", \"lz\": "
              << (!p.lzExtended   ? "\"none\""
                  : *p.lzExtended ? "\"extended\""
                                  : "\"plain\"")
              << ", \"palette\": " << (p.palette ? "true" : "false");
        } else if (p.type == vmd::kPartAudio) {
            j << "\"audio\", \"size\": " << p.size << ", \"kind\": \"" << AudioKindName(p.audioKind)
              << "\", \"kind_code\": " << int{p.audioKind} << ", \"slices\": " << p.slices
              << ", \"silent\": [";
            for (std::size_t s = 0; s < p.silentSlices.size(); ++s)
                j << (s ? ", " : "") << p.silentSlices[s];
            j << "]";
        } else if (p.type == vmd::kPartStayInPlace) {
            j << "\"in_place\", \"size\": " << p.size;
        } else {
            j << "\"other\", \"type_code\": " << int{p.type} << ", \"size\": " << p.size;
        }
        j << "}";
    }
    // An empty issue is written as null; any other text goes through JsonString.
    j << "], \"issue\": " << (stats.issue.empty() ? "null" : JsonString(stats.issue)) << "}";
    return j.str();
}

} // namespace orvane
