// Reads the shared outputs back with other libraries than the ones that
// wrote them where Debian has them: libwebm's parser for the WebM file's
// structure and times, libvpx's decoder for its pictures, libwebp's
// animation decoder for the WebP file.
#pragma once

#include "ExportRun.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::testing {

struct WebmBlock {
    std::uint64_t track = 0;
    std::int64_t timeMs = 0; // absolute, in the file's millisecond units
    bool key = false;
    std::int64_t discardNs = 0;
    std::vector<std::uint8_t> data;
};

// Where the file's level-1 elements are, as libwebm reports them. Positions
// are in the file; sizes are of the element's data, kUnknownSize when unknown.
inline constexpr std::uint64_t kUnknownSize = ~std::uint64_t{0};
struct WebmCluster {
    std::uint64_t position = 0;
    std::uint64_t size = kUnknownSize;
    std::int64_t timeMs = 0;
};
struct WebmCue {
    std::uint64_t timeMs = 0;
    std::uint64_t track = 0;
    std::uint64_t clusterPosition = 0; // from the segment's data
};
struct WebmSeek {
    std::uint32_t id = 0;
    std::uint64_t position = 0; // from the segment's data
};

struct ReadWebm {
    bool ok = false;
    std::uint64_t fileSize = 0;
    std::uint64_t segmentData = 0; // where the segment's data starts in the file
    std::uint64_t segmentSize = kUnknownSize;
    std::vector<WebmSeek> seeks;
    std::vector<WebmCluster> clusters;
    std::vector<WebmSeek> elements; // Info, Tracks and Cues: where each is, from the segment's data
    std::vector<WebmCue> cues;
    std::string docType;
    std::uint64_t timeUnitNs = 0;
    double durationUnits = 0;
    int width = 0, height = 0;
    std::string videoCodec, audioCodec; // audioCodec empty: no sound track
    int channels = 0;
    double samplingRate = 0;
    std::uint64_t codecDelayNs = 0;
    std::vector<std::uint8_t> codecPrivate;
    std::vector<WebmBlock> video, audio;
};
ReadWebm ParseWebm(const std::string& path);

// Each VP9 frame decoded with libvpx, as RGB24: lossless 4:4:4 sRGB planes
// are taken as they are, 4:2:0 through BT.601 studio range.
struct DecodedVideo {
    bool ok = false;
    std::string error;
    int width = 0, height = 0;
    bool rgbPlanes = false; // 4:4:4 in the sRGB colour space
    std::vector<Rgb> frames;
};
DecodedVideo DecodeVp9(const std::vector<WebmBlock>& blocks);

struct DecodedWebp {
    bool ok = false;
    int width = 0, height = 0;
    std::uint32_t loopCount = 1;
    std::vector<int> endMs; // when each frame ends
    std::vector<Rgb> frames;
};
DecodedWebp DecodeWebp(const std::string& path);

} // namespace orvane::testing
