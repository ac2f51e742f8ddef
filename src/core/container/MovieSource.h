// Movies kept inside other files: a name that is not an existing file (a
// disc image's "GAME.CUE:/MOVIES/INTRO.VMD") is handed to the resolver a
// program installs, which says where the movie's bytes lie. MovieFile then
// reads them in place with pread.
//
// Threading: InstallMovieResolver is called once, at start-up, before any
// movie is opened and before any thread starts; the resolver itself must be
// safe to call from several threads at once (the player opens one movie from
// its playback, snapshot and data-rate threads). Without a resolver (the
// browser build never installs one) such a name simply fails to open.
#pragma once

#include <cstdint>
#include <string>

namespace orvane {

// Where a movie's bytes lie in an open file. The file is a run of sectors of
// `sectorBytes`, each holding `payloadBytes` of data at `payloadOffset`; the
// movie's first byte is the first payload byte of the sector at `start`. A
// flat file (an ISO image, a stored archive entry, a temporary file) has
// sectorBytes == payloadBytes and offset 0, and `start` may be any byte; a
// raw CD image has 2352-byte sectors with 2048 bytes at 16 (MODE1) or 24
// (MODE2 form 1).
struct MovieRegion {
    int fd = -1; // owned by whoever holds the region: MovieFile closes it
    std::uint64_t start = 0;
    std::uint64_t length = 0;
    std::uint32_t sectorBytes = 2048;
    std::uint32_t payloadOffset = 0;
    std::uint32_t payloadBytes = 2048;

    bool Flat() const { return sectorBytes == payloadBytes; }
};

struct MovieSourceAnswer {
    enum class Kind { NotMine, Failed, Found };
    Kind kind = Kind::NotMine;
    std::string reason; // Failed: one line, naming the image and what is wrong
    MovieRegion region; // Found
};

using MovieResolver = MovieSourceAnswer (*)(const std::string& name);

void InstallMovieResolver(MovieResolver resolver);
// The installed resolver, or nullptr.
MovieResolver InstalledMovieResolver();

} // namespace orvane
