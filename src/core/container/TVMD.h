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
// ring, the slot, the predictors, the part rectangle, the hooks): one thread
// at a time uses it, the one that decodes.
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

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace orvane {

// Called after each audio slice has been stored in the ring: slot, byte count,
// address of the slot's first byte.
using AudioSliceHook =
    std::function<void(std::int32_t slot, std::int32_t bytes, std::uint8_t* data)>;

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

    // Brings the movie up to frame n (0 <= n < GetFrameCount()).
    void DecodeFrame(std::int32_t n);
    // Decodes the video data starting at data (method byte first) into the
    // current part rectangle. The data ends at dataEnd.
    void DecodeVideoPart(const std::uint8_t* data, const std::uint8_t* dataEnd);
    // Fills ring slot `slot` with one slice (read from the file unless silent)
    // and hands it to OnAudioSlice.
    void LoadAudioSlice(std::int32_t slot, bool silent);

    // The header's facts; see the threading rule above.
    const MovieFacts& Facts() const { return facts_; }

    // The format's queries, from the facts.
    std::int32_t GetFrameCount() const { return facts_.GetFrameCount(); }
    std::int32_t GetSliceCount() const { return facts_.GetSliceCount(); }
    std::int32_t GetChannels() const { return facts_.GetChannels(); }
    std::int32_t GetBitsPerSample() const { return facts_.GetBitsPerSample(); }
    std::int32_t GetSampleRate() const { return facts_.GetSampleRate(); }
    std::uint8_t* GetAudioRing() { return AudioRing.data(); }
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

    // --- Decoding state, named as the format's documentation names it. The
    // tables are read by LoadHeader and only read afterwards. ---
    MovieFile File;
    bool IsOpen = false;
    std::uint16_t HeaderSize = 0;
    Buffer FrameTable;
    Buffer PartTable;
    Buffer FrameData;
    Buffer UnpackBuffer;
    std::int32_t PartLeft = 0;
    std::int32_t PartTop = 0;
    std::int32_t PartWidth = 0;
    std::int32_t PartHeight = 0;
    std::int16_t PredictorL = 0;
    std::int16_t PredictorR = 0;
    std::int32_t AudioSlot = 0;
    Buffer AudioRing;
    Buffer FrameBuffer;
    std::unique_ptr<TPalete> Palette;
    AudioSliceHook OnAudioSlice;
    // Told what was read of each part, as it is read (PartCursor.h).
    PartHook OnPart;
    // Asked before each part of a frame; when it returns false, DecodeFrame
    // ends at once, leaving the frame part-way (the player stopping).
    std::function<bool()> KeepDecoding;

  private:
    bool Refuse(std::string reason);
    // LoadHeader's work; `place` follows the part of the file being read.
    bool LoadTables(const char*& place);
    void NoteDecodeIssue(const char* what);
    void ReadVideoPart(const std::uint8_t* entry, PartRead& read);
    void ReadAudioPart(std::uint8_t audioKind, PartRead& read);
    void DecodeParts(std::size_t frame);
    // The most method data the current part can use (MaxUsefulMethodBytes
    // of its pixels that land in the frame; for raw lines, the lines).
    std::uint64_t PartUsefulBytes(vmd::VideoMethod method) const;

    MovieFacts facts_;
    std::string path_;
    std::string loadError_;
    std::string decodeIssue_;
    std::int32_t decodeIssueFrame_ = -1;
    std::int32_t decodingFrame_ = -1;
};

} // namespace orvane
