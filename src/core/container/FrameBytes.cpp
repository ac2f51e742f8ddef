/*
 * Walks each frame's part table the way the frame reader does, but tracks the file position by
 * hand instead of decoding. Audio parts move it by what SlicesOfAudioPart says the reader
 * consumes, video parts and unknown parts by their Size, and stay-in-place parts not at all. Only
 * an initial audio part's mask and a video part's method byte are actually read. Each frame
 * restarts from FramePosition, so an error in one frame does not shift the next.
 */
#include "FrameBytes.h"

#include "LittleEndian.h"
#include "MovieFile.h"
#include "PartCursor.h"
#include "TVMD.h"
#include "VmdLayout.h"

#include <algorithm>
#include <exception>

namespace orvane {

namespace {

// Bytes an audio part makes the frame reader read, from `position` on.
std::uint64_t AudioPartBytes(const SoundShape& sound, std::uint8_t kind, MovieFile& file,
                             std::uint64_t position) {
    // Only an initial audio part has a 4-byte mask to read; every other kind is sized with a mask
    // of 0.
    std::uint32_t mask = 0;
    if (kind == vmd::kAudioInitial) {
        std::uint8_t maskBytes[4];
        file.Seek(position);
        file.ReadAll(maskBytes, 4);
        mask = LoadU32(maskBytes);
    }
    return SlicesOfAudioPart(sound, kind, mask).ReadBytes(sound);
}

} // namespace

std::vector<FrameBytes> ReadFrameBytes(const TVMD& movie) {
    const MovieFacts& facts = movie.Facts();
    const std::int32_t count = movie.GetFrameCount();
    // A negative frame count gives an empty vector, and a file that fails to open gives one
    // default FrameBytes per frame.
    std::vector<FrameBytes> frames(static_cast<std::size_t>(std::max(count, 0)));
    MovieFile file;
    if (!file.Open(movie.Path()))
        return frames;
    for (std::size_t n = 0; n < frames.size(); ++n) {
        FrameBytes& frame = frames[n];
        std::uint64_t position = movie.FramePosition(n);
        PartCursor part = movie.PartsOf(n);
        try {
            while (part.Next()) {
                const std::uint8_t* entry = part.Entry();
                const std::uint32_t size = LoadU32(entry + vmd::kPartSize);
                switch (part.Type()) {
                case vmd::kPartAudio:
                    // A movie without sound reads nothing of its audio parts.
                    if (facts.HasSound()) {
                        const std::uint64_t bytes =
                            AudioPartBytes(facts.Sound, entry[vmd::kPartAudioKind], file, position);
                        frame.sound += static_cast<std::uint32_t>(bytes);
                        position += bytes;
                    }
                    break;
                case vmd::kPartVideo: {
                    const bool palette = (entry[vmd::kPartFlags] & vmd::kPartFlagPalette) != 0;
                    frame.palette = frame.palette || palette;
                    const std::size_t skip = palette ? vmd::kPalettePrefixSize : 0;
                    VideoPartBytes& video = frame.videoParts.emplace_back();
                    video.size = size;
                    // The method byte is read only when the part reaches past its palette prefix
                    // and that byte lies inside the file; otherwise method stays 0 and packed
                    // stays false.
                    if (size > skip && position + skip < file.Size()) {
                        std::uint8_t method = 0;
                        file.Seek(position + skip);
                        if (file.ReadSome(&method, 1) == 1) {
                            video.method = method & 0x7F;
                            video.packed = (method & 0x80) != 0;
                        }
                    }
                    frame.video += size;
                    // Clamped to the file's size, so a part whose Size runs past the end leaves
                    // the position at the end of the file.
                    position = std::min(position + size, file.Size());
                    break;
                }
                case vmd::kPartStayInPlace:
                    break;
                default:
                    position += size;
                    break;
                }
            }
        } catch (const std::exception&) {
            // Bytes the file cannot give: the frame keeps what was found.
        }
    }
    return frames;
}

} // namespace orvane
