// The Sierra VMD movie file as the player reads it. All numbers little-endian.
//
// Header, file offsets 0..815: HeaderSize (u16, must be 814) then the 814-byte
// VmdHeader kept in TVMD::Header (header field at file offset f is byte f - 2).
//
//   off size field              use
//     0  2  HeaderSize          814
//     6  2  FrameCount          frames (entries of the frame table)
//     8  2  OriginX             copied, unused
//    10  2  OriginY             copied, unused
//    12  2  Width               frame image width
//    14  2  Height              frame image height
//    16  2  Flags               0x1000: the movie has sound
//    18  2  PartsPerFrame       part entries per frame
//    28 768 PaletteData         256 x (r, g, b), 6-bit values
//   796  4  FrameDataSize       video part payloads fit in FrameDataSize + 512
//   800  4  VideoBufferSize     unpacked video data fits in VideoBufferSize + 512
//   804  2  SampleRate          22222 is played as 22050
//   806  2  SliceSize (i16)     negative: 16-bit sound, magnitude is the size
//   808  2  SliceCount          slots of the audio ring
//   810  2  SoundFlags          0x8000 interleaved 16-bit, 0x0200 stereo,
//                               0x0008 leading slice, 0x0001 one slice fewer
//   812  4  FrameTableOffset    file position of the frame table
//
// FrameEntry, 6 bytes: +2 u32 Position (payload of the frame's first part).
// PartEntry, 16 bytes, PartsPerFrame per frame, right after the frame table:
//   +0 Type (0 end, 1 audio, 2 video, 5 passed over in place, other: skip Size)
//   +2 u32 Size   +6 AudioKind (audio: 1 slice, 2 initial part, 3 silent slice)
//   +6 Left +8 Top +10 Right +12 Bottom (u16, inclusive)   +15 PartFlags (0x02 palette)
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane::vmd {

constexpr std::uint16_t kHeaderSize = 814;
constexpr std::size_t kFileHeaderBytes = 2 + kHeaderSize;

// Offsets inside TVMD::Header (file offset - 2).
constexpr std::size_t kFrameCount = 6 - 2;
constexpr std::size_t kOriginX = 8 - 2;
constexpr std::size_t kOriginY = 10 - 2;
constexpr std::size_t kWidth = 12 - 2;
constexpr std::size_t kHeight = 14 - 2;
constexpr std::size_t kFlags = 16 - 2;
constexpr std::size_t kPartsPerFrame = 18 - 2;
constexpr std::size_t kPaletteData = 28 - 2;
constexpr std::size_t kFrameDataSize = 796 - 2;
constexpr std::size_t kVideoBufferSize = 800 - 2;
constexpr std::size_t kSampleRate = 804 - 2;
constexpr std::size_t kSliceSize = 806 - 2;
constexpr std::size_t kSliceCount = 808 - 2;
constexpr std::size_t kSoundFlags = 810 - 2;
constexpr std::size_t kFrameTableOffset = 812 - 2;

constexpr std::uint16_t kFlagHasSound = 0x1000;
constexpr std::uint16_t kSoundInterleaved16 = 0x8000;
constexpr std::uint16_t kSoundStereo = 0x0200;
constexpr std::uint16_t kSoundLeadingSlice = 0x0008;
constexpr std::uint16_t kSoundOneFewer = 0x0001;

constexpr std::size_t kFrameEntrySize = 6;
constexpr std::size_t kFramePosition = 2;

constexpr std::size_t kPartEntrySize = 16;
constexpr std::size_t kPartType = 0;
constexpr std::size_t kPartSize = 2;
constexpr std::size_t kPartAudioKind = 6;
constexpr std::size_t kPartLeft = 6;
constexpr std::size_t kPartTop = 8;
constexpr std::size_t kPartRight = 10;
constexpr std::size_t kPartBottom = 12;
constexpr std::size_t kPartFlags = 15;

constexpr std::uint8_t kPartEnd = 0;
constexpr std::uint8_t kPartAudio = 1;
constexpr std::uint8_t kPartVideo = 2;
constexpr std::uint8_t kPartStayInPlace = 5;

constexpr std::uint8_t kAudioSlice = 1;
constexpr std::uint8_t kAudioInitial = 2;
constexpr std::uint8_t kAudioSilent = 3;

constexpr std::uint8_t kPartFlagPalette = 0x02;

// A video part's data starts with a method byte: the method in bits 0..6,
// bit 7 set when the method data that follows is LZ-packed.
enum class VideoMethod : std::uint8_t {
    LineRuns = 1,            // per line: skip c + 1 pixels, or copy the (c & 0x7F) + 1 that follow
    Raw = 2,                 // the rectangle's lines, one after the other
    LineRunsWithSubRuns = 3, // as LineRuns; a copy starting with 0xFF is a run of pixel pairs
};
constexpr std::uint8_t kVideoPacked = 0x80;

// The method a method byte names. Numbers outside the enumerators draw nothing.
constexpr VideoMethod VideoMethodOf(std::uint8_t methodByte) {
    return static_cast<VideoMethod>(methodByte & 0x7F);
}
constexpr std::uint8_t MethodByte(VideoMethod method, bool packed) {
    return static_cast<std::uint8_t>(static_cast<std::uint8_t>(method) |
                                     (packed ? kVideoPacked : 0));
}
constexpr std::size_t kPalettePrefixSize = 770; // 2 unused bytes + 768 palette bytes

constexpr std::size_t kBufferSlack = 512; // beyond FrameDataSize and VideoBufferSize

} // namespace orvane::vmd
