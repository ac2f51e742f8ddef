// MovieEncoder: a whole movie from 8-bit pictures with their palettes and a
// sound track, written the way the player reads it back.
//
// Pictures: every frame stores only the smallest rectangle that changed since
// the frame before (the decoder's image starts as all index 0), coded with the
// smallest of the video methods and packings (EncodeSmallest); a frame whose
// palette changed carries the new palette in front of its video data, or in a
// palette-only part when its picture is unchanged; an unchanged frame stores
// no video part.
//
// Sound: the track is cut into slices of the format's slice size. Frame 0
// holds an initial audio part that fills the ring (slices 0 .. SliceCount - 1),
// every later frame one slice; a slice that is all zero level is stored as a
// silent slice (a mask bit in the initial part), except in Interleaved 16-bit
// with an odd slice size, whose slots share a sample in pairs (that layout
// also needs an even SliceCount, so that no shared sample is lost at the
// ring's wrap). When the sound lasts longer than the pictures, the last
// picture is held for as many frames as it needs; the sound's end is filled
// with silence up to a whole slice.
#pragma once

#include "Bytes.h"
#include "MovieParts.h"
#include "MovieWriter.h"
#include "PackLZ.h"
#include "Result.h"
#include "VideoEncoder.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvane::encoder {

struct MovieInput {
    int width = 0;
    int height = 0;
    std::vector<Picture> pictures;
    std::vector<Palette> palettes; // one per picture
    // Sound: layout, rate, slice size and count as the header stores them
    // (for Interleaved 16-bit the slice size counts the samples of both
    // channels). Layout None for a movie without sound.
    SoundFormat sound;
    // The track as signed 16-bit samples, channels interleaved left first;
    // 8-bit layouts store each sample's high byte (ToUnsigned8).
    std::vector<std::int16_t> samples;
};

struct EncodeStats {
    std::size_t frames = 0; // frames in the movie
    std::size_t framesWithoutVideo = 0;
    std::size_t paletteChanges = 0;
    std::size_t videoBytes = 0;
    std::size_t audioBytes = 0;
    std::size_t silentSlices = 0;
    // Video parts by method (index 1..3) and packing (0 none, 1 plain, 2 extended).
    std::size_t methodCount[4][3] = {};
};

struct EncodedMovie {
    Bytes file;
    std::size_t fileSize = 0; // the file's bytes, also when it was written out (EncodeMovieTo)
    EncodeStats stats;
    // What the player hands to the sound device, every slice in order, as the
    // device plays it (unsigned 8-bit or signed 16-bit little-endian PCM).
    Bytes decodedSound;
    // The sound against the input, sample by sample while the slices are
    // coded (16-bit scale; 8-bit samples count as their value times 256):
    // the sum of the input's squares and of the squared differences.
    double soundSignal = 0;
    double soundNoise = 0;
};

// Frames a movie with sound needs for `sampleCount` samples (all channels),
// at least `pictures` (one more where Interleaved 16-bit with an odd slice
// size would end on an even slot).
std::size_t FramesForSound(const SoundFormat& sound, std::size_t sampleCount, std::size_t pictures);

// Channels of a sound layout (0 for None).
int ChannelsOf(SoundLayout layout);

// Whether the player would open and play as written a movie of this size,
// frame count and sound (layout None: no sound); the failure says why not. The
// limits are the core's (MovieLimits.h); beyond them, the encoder does not
// write interleaved 16-bit sound of an odd slice size with spare slots or an
// odd slice count, whose shared samples the ring would lose.
Result<> CheckShape(int width, int height, std::size_t frames, const SoundFormat& sound);

struct EncodeSettings {
    LZOptions lz;
    // Called after every frame with the frames done and the frames in all.
    std::function<void(std::size_t, std::size_t)> progress;
    // The largest movie file (MovieWriter::SetSizeLimit): coding stops at
    // the frame that passes it.
    std::uint64_t sizeLimit = kMaxMovieBytes;
};

// The movie. The input must be consistent (pictures of the movie's size, a
// palette for each) and its shape accepted by CheckShape: the caller checks it.
// Throws std::length_error for a movie past the size limit (in memory, only
// tests make one).
EncodedMovie EncodeMovie(const MovieInput& input, const EncodeSettings& settings = {});

// As EncodeMovie, but the file's bytes go to `write` as they are laid out
// (`file` stays empty) and the decoded sound is not kept, so that neither is
// held beside the movie's parts. Fails, before a byte is written, for a movie
// past the size limit (coding stops at the frame that passes it), and when
// `write` refuses a piece.
Result<> EncodeMovieTo(const MovieInput& input, const EncodeSettings& settings,
                       const MovieWriter::ByteSink& write, EncodedMovie& out);

} // namespace orvane::encoder
