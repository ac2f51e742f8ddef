// The one walk over a frame's parts. PartCursor goes through a frame's part
// entries in the order the frame reader reads them: at most the header's
// parts-per-frame, ending at an end entry. The frame reader moves through
// the file by what each part actually reads (an audio part by the slices it
// loads, never by its Size), and tells a PartHook what it read of each part,
// so that anything describing a frame (--stats) describes what was decoded.
#pragma once

#include "VmdLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>

namespace orvane {

class PartCursor {
  public:
    PartCursor(const std::uint8_t* partTable, std::size_t partsPerFrame, std::size_t frame)
        : entry_(partTable + frame * partsPerFrame * vmd::kPartEntrySize), left_(partsPerFrame) {}

    // Moves to the next entry; false after the last one or at an end entry.
    bool Next() {
        if (started_) {
            entry_ += vmd::kPartEntrySize;
            ++index_;
        }
        started_ = true;
        return index_ < left_ && entry_[vmd::kPartType] != vmd::kPartEnd;
    }
    const std::uint8_t* Entry() const { return entry_; }
    std::uint8_t Type() const { return entry_[vmd::kPartType]; }
    std::size_t Index() const { return index_; }

  private:
    const std::uint8_t* entry_;
    std::size_t left_;
    std::size_t index_ = 0;
    bool started_ = false;
};

// What the frame reader read of one part.
struct PartRead {
    const std::uint8_t* entry = nullptr; // the part's entry (type, size, rectangle, flags)
    // Video parts: the palette was loaded; the first bytes of the method data
    // read (method byte, unpacked length, LZ mode marker), `headBytes` of them.
    bool palette = false;
    std::array<std::uint8_t, 9> head{};
    std::size_t headBytes = 0;
    // Audio parts of a movie with sound: the slice mask of an initial part.
    std::optional<std::uint32_t> mask;
    bool audioRead = false;  // the sound was read (false in a movie without sound)
    std::uint64_t bytes = 0; // how far the reader moved through the file
};

// Called after each part of frame `frame` is read.
using PartHook = std::function<void(std::int32_t frame, const PartRead& part)>;

} // namespace orvane
