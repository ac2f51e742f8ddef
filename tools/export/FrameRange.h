// Which frames an export writes, and the loop that brings the movie to them.
// Frames are decoded in order from the first, since each one builds on the
// one before; only those in the range are handed on.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace orvane {

class TVMD;

// Frames first..last, both included; empty when last < first.
struct FrameRange {
    std::int32_t first = 0;
    std::int32_t last = -1;

    std::int32_t Count() const { return last >= first ? last - first + 1 : 0; }
};

// The range asked for, within a movie of `frameCount` frames: from `from`
// (default 0) to `to` (default, or when past the end, the last frame). An
// error (in `error`) when `from` is past the last frame.
std::optional<FrameRange> ResolveFrameRange(std::optional<std::int32_t> from,
                                            std::optional<std::int32_t> to, std::int32_t frameCount,
                                            std::string& error);

class RangeDecoder {
  public:
    RangeDecoder(TVMD& movie, FrameRange range) : movie_(movie), range_(range) {}

    // True while a frame of the range is being decoded: the sound it hands
    // over belongs to the export.
    bool Emitting() const { return emitting_; }
    // Decodes up to the range's last frame and calls emit(n, firstIssue) after
    // each frame of the range; firstIssue tells that the movie's first decode
    // issue (TVMD::DecodeIssue) arose in that frame.
    void Run(const std::function<void(std::int32_t n, bool firstIssue)>& emit);

  private:
    TVMD& movie_;
    FrameRange range_;
    bool emitting_ = false;
};

} // namespace orvane
