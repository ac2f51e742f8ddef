// Small generated movies for the engine's tests and benchmarks, written to a
// temporary file and loaded the way the shell loads a movie.
#pragma once

#include "MovieBuilder.h"
#include "TempFile.h"

#include "container/TVMD.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace orvane::testing {

struct EngineMovieSpec {
    int frames = 6;
    std::uint16_t width = 8;
    std::uint16_t height = 4;
    SoundLayout sound = SoundLayout::Mono8;
    std::uint16_t sampleRate = 22050;
    std::uint16_t sliceSize = 32;
    std::uint16_t sliceCount = 4;
    std::uint16_t extraFlags = 0; // vmd::kSoundLeadingSlice, vmd::kSoundOneFewer
    // Cut the file this many bytes before its end (0: whole).
    std::size_t cutBytes = 0;
};

// Frame 0 has an initial audio part filling the ring (no silent slices) and a
// whole-picture raw video part; every later frame one data slice and one video
// part. Pixel (x, y) of frame f is (f * 16 + x + y) mod 256; the palette maps
// index i to (i mod 64, (i / 4) mod 64, 63 - i mod 64). Every slice is
// non-silent and differs from the others.
Bytes BuildEngineMovie(const EngineMovieSpec& spec);

// A movie of `frames` frames of side x side pixels, Mono8 sound, whose frames
// from 1 on all point at frame 1's data (a slice and a whole raw picture): a
// small file that costs a whole picture's decoding for every frame, so that a
// seek far into it takes long.
Bytes BuildLongSeekMovie(int frames, std::uint16_t side);

// The frame image that frame f of such a movie decodes to.
std::vector<std::uint8_t> EngineMovieFrame(const EngineMovieSpec& spec, int frame);

// A movie loaded from a temporary file (removed with the object).
struct MovieOnDisk {
    std::unique_ptr<TempFile> file;
    std::shared_ptr<TVMD> movie;
};
// Writes the bytes to a temporary file and loads the movie; the movie is null
// when LoadHeader refused it.
MovieOnDisk LoadFromBytes(const Bytes& bytes, const std::string& name = "movie.vmd");

} // namespace orvane::testing
