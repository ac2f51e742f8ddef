// A whole game's cutscenes for the benchmarks: 200 movies of about 650 MB in
// all (a handful of distinct generated movies, each copied under many names,
// as a game's own movies share a few shapes), with a few files that are no
// movies beside them, in a folder, and the same folder as an ISO 9660 image
// and as a raw MODE1/2352 image (a .bin and its .cue, a CD-audio track after
// the data track, as on a game's CD).
//
// Made once and kept: in ORVANE_GAME_DIR when set, otherwise in the build
// tree. A later run finds it complete (a stamp written last, naming the
// generator's version) and reuses it; a run that stops half-way leaves only a
// temporary folder that the next run removes. About 2 GB on disk and a
// minute to make on a busy 2-core machine. Throws std::runtime_error when it
// cannot be made.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace orvane::bench {

struct GameDiscs {
    std::filesystem::path folder;    // the game as installed: MOVIES/INTRO.VMD ...
    std::filesystem::path iso;       // GAME.ISO
    std::filesystem::path cue;       // GAME.CUE (with GAME.BIN)
    std::vector<std::string> movies; // every movie's path below `folder`, sorted
};

// The movie every comparison plays: the same bytes loose and in each image.
inline constexpr const char* kComparedMovie = "MOVIES/INTRO.VMD";

// Makes the game when it is missing or was made by another version.
const GameDiscs& BenchGame();

} // namespace orvane::bench
