// The one walk over a frame's parts. PartCursor goes through a frame's part
// entries in the order the frame reader reads them: at most the header's
// parts-per-frame, ending at an end entry. The frame reader moves through
// the file by what each part actually reads (an audio part by the slices it
// loads, never by its Size), and tells a PartHook what it read of each part,
// so that anything describing a frame (--stats) describes what was decoded.
// SlicesOfAudioPart is the one rule for what an audio part loads: the frame
// reader follows it, and the walk that describes a movie without decoding it
// (FrameBytes.h) counts its bytes by it.
#pragma once

#include "SoundShape.h"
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

// The slices one audio part of a movie with sound loads into the audio ring,
// in the order it loads them:
//   AudioKind 1  one slice, read from the file, into the ring's current slot
//   AudioKind 3  one silent slice (nothing read) into the current slot
//   AudioKind 2  the initial part: a u32 mask, then (SoundFlags 0x0008) the
//                leading slice, read into slot 0, then one slice for each of
//                slots 0 .. sliceCount - spareSlots - 1, silent where bit j of
//                the mask is set; slots from 32 on have no bit and are read.
//                The ring then stands at the last of those slots.
//   other kinds  nothing
struct AudioPartSlices {
    std::int32_t count = 0;   // slices loaded
    std::uint64_t silent = 0; // bit i: the i-th slice loaded is silent
    bool initial = false;     // an initial part (its mask comes first)
    bool leading = false;     // its first slice is the leading slice

    bool IsSilent(std::int32_t i) const { return i < 64 && ((silent >> i) & 1u) != 0; }
    std::int32_t SilentCount() const;
    // The ring slot slice i goes to, with the ring at `ringSlot` before the part.
    std::int32_t Slot(std::int32_t i, std::int32_t ringSlot) const;
    // Where the ring stands after the part.
    std::int32_t SlotAfter(std::int32_t ringSlot) const;
    // Bytes of the file the part makes the frame reader read: the mask and
    // the slices that are not silent.
    std::uint64_t ReadBytes(const SoundShape& sound) const;
};

// `mask` is the initial part's first four bytes (unused for other kinds).
AudioPartSlices SlicesOfAudioPart(const SoundShape& sound, std::uint8_t audioKind,
                                  std::uint32_t mask);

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
    AudioPartSlices slices;  // what an audio part loaded, when the sound was read
    std::uint64_t bytes = 0; // how far the reader moved through the file
};

// Called after each part of frame `frame` is read.
using PartHook = std::function<void(std::int32_t frame, const PartRead& part)>;

} // namespace orvane
