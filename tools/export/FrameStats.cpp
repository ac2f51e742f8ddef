#include "FrameStats.h"

#include "MovieJson.h"

#include "container/LittleEndian.h"
#include "container/TVMD.h"
#include "container/VmdLayout.h"
#include "video/UnpackLZ.h"

#include <algorithm>
#include <sstream>

namespace orvane {

bool FrameStatsReader::Open(const std::string& path) {
    return file_.Open(path);
}

std::size_t FrameStatsReader::ReadAt(std::uint64_t position, std::uint8_t* into, std::size_t n) {
    if (position >= file_.Size())
        return 0;
    file_.Seek(position);
    return file_.ReadSome(into, n);
}

FrameStats FrameStatsReader::Read(const TVMD& movie, std::int32_t n) {
    FrameStats stats;
    stats.frame = n;
    if (n < 0 || n >= movie.GetFrameCount())
        return stats;
    const auto frame = static_cast<std::size_t>(n);
    std::uint64_t position =
        LoadU32(movie.FrameTable.data() + frame * vmd::kFrameEntrySize + vmd::kFramePosition);
    const std::size_t partsPerFrame = movie.HeaderU16(vmd::kPartsPerFrame);
    const std::uint8_t* entry =
        movie.PartTable.data() + frame * partsPerFrame * vmd::kPartEntrySize;
    for (std::size_t i = 0; i < partsPerFrame; ++i, entry += vmd::kPartEntrySize) {
        PartStats part;
        part.type = entry[vmd::kPartType];
        if (part.type == vmd::kPartEnd)
            break;
        part.size = LoadU32(entry + vmd::kPartSize);
        if (part.type == vmd::kPartVideo) {
            part.left = LoadU16(entry + vmd::kPartLeft);
            part.top = LoadU16(entry + vmd::kPartTop);
            part.right = LoadU16(entry + vmd::kPartRight);
            part.bottom = LoadU16(entry + vmd::kPartBottom);
            part.palette = (entry[vmd::kPartFlags] & vmd::kPartFlagPalette) != 0;
            const std::size_t skip = part.palette ? vmd::kPalettePrefixSize : 0;
            // The method byte, the unpacked length and the LZ mode marker.
            std::uint8_t head[9] = {};
            const std::size_t want =
                std::min<std::size_t>(sizeof head, part.size > skip ? part.size - skip : 0);
            const std::size_t got = want > 0 ? ReadAt(position + skip, head, want) : 0;
            if (got > 0) {
                part.method = static_cast<int>(vmd::VideoMethodOf(head[0]));
                if (head[0] & vmd::kVideoPacked)
                    part.lzExtended = got == sizeof head && LoadU32(head + 5) == kLZExtendedMarker;
            }
        } else if (part.type == vmd::kPartAudio) {
            part.audioKind = entry[vmd::kPartAudioKind];
            if (part.audioKind == vmd::kAudioSlice) {
                part.slices = 1;
            } else if (part.audioKind == vmd::kAudioSilent) {
                part.slices = 1;
                part.silentSlices = {0};
            } else if (part.audioKind == vmd::kAudioInitial && movie.HasSound()) {
                std::uint8_t maskBytes[4] = {};
                ReadAt(position, maskBytes, sizeof maskBytes);
                std::uint32_t mask = LoadU32(maskBytes);
                if (movie.Facts().Sound.leadingSlice)
                    part.slices = 1;
                const int masked = std::max(
                    0, movie.GetSliceCount() - static_cast<int>(movie.Facts().Sound.spareSlots));
                for (int j = 0; j < masked; ++j, mask >>= 1) {
                    if (mask & 1u)
                        part.silentSlices.push_back(part.slices);
                    ++part.slices;
                }
            }
        }
        if (part.type != vmd::kPartStayInPlace)
            position += part.size;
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
    j << "], \"issue\": " << (stats.issue.empty() ? "null" : JsonString(stats.issue)) << "}";
    return j.str();
}

} // namespace orvane
