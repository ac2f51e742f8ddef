// TVMD: an opened movie. It owns the movie file, the header image, the frame
// and part tables, the working buffers frames are decoded through, the 8-bit
// frame image, the audio ring, the palette and the sound decoder's state.
//
// Where its methods live:
//   container/TVMD.cpp          LoadHeader, the header queries
//   container/FrameReader.cpp   DecodeFrame (walks a frame's parts)
//   video/VideoPart.cpp         DecodeVideoPart (methods 1, 2, 3; LZ through video/UnpackLZ)
//   audio/SliceLoader.cpp       LoadAudioSlice (samples through audio/SampleDecoder)
//
// Threads: the facts (Facts(): the header image, the picture's size, the
// sound's shape) are fixed once LoadHeader has returned true and may be read
// from any thread while the movie decodes. Everything else here is decoding
// state (the file position, the buffers, the frame image, the palette, the
// ring, the slot, the predictors, the part rectangle) and the views of it
// (State, Picture, GetAudioRing): one thread at a time uses it, the one that
// decodes, and a listener is called on that thread.
//
// Every movie file is untrusted. LoadHeader refuses headers the decoders cannot
// play safely (the reason is in LoadError); the decoders keep every read inside
// the bytes read for a part and every write inside FrameBuffer, UnpackBuffer
// and AudioRing. A well-formed movie decodes exactly as the format means it.
#pragma once

#include "Buffer.h"
#include "MovieFacts.h"
#include "MovieFile.h"
#include "MovieLimits.h"
#include "PartCursor.h"
#include "TPalete.h"
#include "VmdLayout.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace orvane {

// What decoding tells the one who asked for it, passed to each DecodeFrame
// (and to the seeks built on it). Any member may be empty.
struct DecodeListener {
    // Called after each audio slice has been stored in the ring: slot, byte
    // count, the slot's bytes (as they stand until the slot is loaded again).
    std::function<void(std::int32_t slot, std::int32_t bytes, const std::uint8_t* data)>
        OnAudioSlice;
    // Told what was read of each part, as it is read (PartCursor.h).
    PartHook OnPart;
    // Asked before each part of a frame; when it returns false, DecodeFrame
    // ends at once, leaving the frame part-way (the player stopping).
    std::function<bool()> KeepDecoding;
};

// Everything that carries from one frame to the next, named as the format's
// documentation names it: every frame's picture is drawn over the one before,
// the palette changes only when a part says so, and the 16-bit sound's
// predictors (interleaved layout) run on from slice to slice. A copy of it is
// a snapshot of the movie between two frames.
struct DecodeState {
    Buffer FrameBuffer; // the 8-bit frame image, MovieWidth x MovieHeight, row by row
    TPalete Palette;
    Buffer AudioRing; // SliceCount slots of SlotBytes
    std::int32_t AudioSlot = 0;
    std::int16_t PredictorL = 0;
    std::int16_t PredictorR = 0;

    // The memory the state holds.
    std::size_t Bytes() const { return sizeof(*this) + FrameBuffer.size() + AudioRing.size(); }
};

// The current picture, read-only: the frame image and the palette it shows with.
struct PictureView {
    std::span<const std::uint8_t> pixels; // width x height, row by row
    std::int32_t width = 0;
    std::int32_t height = 0;
    const TPalete& palette;
};

// A rectangle of the frame image a video part is drawn into, as the part
// table gives it (a width or height below 1 draws nothing).
struct PartRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
};

// One part of a frame as the file stores it: its entry as stored, and where
// its bytes are (each part's bytes follow the ones before, by Size; a
// stay-in-place part takes none).
struct StoredPart {
    std::array<std::uint8_t, vmd::kPartEntrySize> entry{};
    std::uint64_t offset = 0;
    std::uint32_t size = 0;
};

// The most method data (after unpacking) a video part with `pixels` pixels in
// the frame image can put to use: real movies need under 2 bytes a pixel;
// beyond 4 bytes a pixel and a small allowance for tiny parts, nothing more
// of a part is read or unpacked.
std::uint64_t MaxUsefulMethodBytes(std::uint64_t pixels);

class TVMD : public TObject {
  public:
    explicit TVMD(const std::string& path);
    // A movie whose facts are already known (read from a header elsewhere, or
    // chosen): `path` is opened, no header or table is read, and the frame
    // image and the audio ring are allocated for the facts. For decoding
    // single parts and slices of a known shape.
    TVMD(const std::string& path, const MovieFacts& facts);
    TVMD(const TVMD&) = delete;
    TVMD& operator=(const TVMD&) = delete;

    // True when the header and tables were read and every buffer allocated.
    // False when the file is not open, is not a movie (first u16 not 814), or is
    // a movie this player refuses to play (LoadError says why). Read, seek and
    // allocation failures raise MovieIOError / MovieOutOfMemory.
    bool LoadHeader();

    // Brings the movie up to frame n (0 <= n < GetFrameCount()), telling
    // `listener` what it reads.
    void DecodeFrame(std::int32_t n, const DecodeListener& listener);
    void DecodeFrame(std::int32_t n) { DecodeFrame(n, DecodeListener{}); }
    // Fills ring slot `slot` with one slice (read from the file unless silent)
    // and hands it to listener.OnAudioSlice.
    void LoadAudioSlice(std::int32_t slot, bool silent, const DecodeListener& listener);
    // Decodes one video part on its own, outside any frame: the data from
    // `data` (method byte first) to `dataEnd` into `rect` of the frame image,
    // unpacked through a buffer of `unpackBytes` bytes (exactly that many).
    // For a movie made from known facts: a part of a chosen shape.
    void DecodeSinglePart(const PartRect& rect, std::size_t unpackBytes, const std::uint8_t* data,
                          const std::uint8_t* dataEnd);

    // The decoding state, read-only; see the threading rule above.
    const DecodeState& State() const { return state_; }
    // Puts a state taken from this movie (or one of its shape) back: the
    // frame image and the ring only when their sizes are this movie's.
    void RestoreState(const DecodeState& state);
    // The state before frame 0: a blank image, the header's palette, a silent
    // ring at slot 0, predictors at 0 (what LoadHeader leaves).
    void ResetState();
    PictureView Picture() const;
    // The audio ring as the slices left it: GetSliceCount() slots of GetSlotBytes().
    std::span<const std::uint8_t> GetAudioRing() const { return AudioRing.span(); }

    // What LoadHeader allocated for the tables and the working buffers a
    // frame's video is read and unpacked through, in bytes.
    struct Allocation {
        std::size_t frameTable = 0;
        std::size_t partTable = 0;
        std::size_t frameData = 0;
        std::size_t unpackBuffer = 0;
    };
    Allocation Allocated() const {
        return {FrameTable.size(), PartTable.size(), FrameData.size(), UnpackBuffer.size()};
    }
    // Where the decoder stands in the file: past what it has read so far.
    std::uint64_t FilePosition() const { return File.Position(); }
    // Where frame n's data starts in the file, by the frame table.
    std::uint64_t FramePosition(std::size_t n) const;
    // A cursor over frame n's part entries, as the frame reader walks them.
    PartCursor PartsOf(std::size_t n) const;
    // Frame n's parts as the file stores them, up to its end entry.
    std::vector<StoredPart> StoredParts(std::size_t n) const;

    // The header's facts; see the threading rule above.
    const MovieFacts& Facts() const { return facts_; }

    // The format's queries, from the facts.
    std::int32_t GetFrameCount() const { return facts_.GetFrameCount(); }
    std::int32_t GetSliceCount() const { return facts_.GetSliceCount(); }
    std::int32_t GetChannels() const { return facts_.GetChannels(); }
    std::int32_t GetBitsPerSample() const { return facts_.GetBitsPerSample(); }
    std::int32_t GetSampleRate() const { return facts_.GetSampleRate(); }
    std::int32_t GetSlotBytes() const { return facts_.GetSlotBytes(); }
    std::uint16_t HeaderU16(std::size_t offset) const { return facts_.HeaderU16(offset); }
    std::uint32_t HeaderU32(std::size_t offset) const { return facts_.HeaderU32(offset); }
    bool HasSound() const { return facts_.HasSound(); }
    std::uint16_t SoundFlags() const { return facts_.SoundFlags(); }

    // Why LoadHeader returned false (empty when it returned true).
    const std::string& LoadError() const { return loadError_; }
    // The first problem met while decoding malformed data (a part cut or
    // dropped), for diagnostics; empty while every part was well formed.
    const std::string& DecodeIssue() const { return decodeIssue_; }
    // The frame whose decoding met that problem (-1 while there was none).
    std::int32_t DecodeIssueFrame() const { return decodeIssueFrame_; }
    // The path the movie was opened from (a second reader opens it again).
    const std::string& Path() const { return path_; }
    // True when the file was opened.
    bool IsOpen() const { return isOpen_; }

  private:
    bool Refuse(std::string reason);
    void DecodeParts(std::size_t frame, const DecodeListener& listener);
    void ReadVideoPart(const std::uint8_t* entry, PartRead& read);
    void ReadAudioPart(std::uint8_t audioKind, PartRead& read, const DecodeListener& listener);
    // Decodes the video data starting at data (method byte first) into the
    // current part rectangle. The data ends at dataEnd.
    void DecodeVideoPart(const std::uint8_t* data, const std::uint8_t* dataEnd);
    // LoadHeader's work; `place` follows the part of the file being read.
    bool LoadTables(const char*& place);
    void NoteDecodeIssue(const char* what);
    // The most method data the current part can use (MaxUsefulMethodBytes
    // of its pixels that land in the frame; for raw lines, the lines).
    std::uint64_t PartUsefulBytes(vmd::VideoMethod method) const;

    MovieFile File;
    bool isOpen_ = false;
    std::uint16_t HeaderSize = 0;
    // Read by LoadHeader and only read afterwards.
    Buffer FrameTable;
    Buffer PartTable;
    // The working buffers a frame's video is read and unpacked through.
    Buffer FrameData;
    Buffer UnpackBuffer;
    // The rectangle of the video part being decoded.
    std::int32_t PartLeft = 0;
    std::int32_t PartTop = 0;
    std::int32_t PartWidth = 0;
    std::int32_t PartHeight = 0;

    DecodeState state_;
    // The state's parts by the names the decoders use.
    Buffer& FrameBuffer = state_.FrameBuffer;
    TPalete& Palette = state_.Palette;
    Buffer& AudioRing = state_.AudioRing;
    std::int32_t& AudioSlot = state_.AudioSlot;
    std::int16_t& PredictorL = state_.PredictorL;
    std::int16_t& PredictorR = state_.PredictorR;

    MovieFacts facts_;
    std::string path_;
    std::string loadError_;
    std::string decodeIssue_;
    std::int32_t decodeIssueFrame_ = -1;
    std::int32_t decodingFrame_ = -1;
};

} // namespace orvane
