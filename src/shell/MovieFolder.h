// The movies of a folder in the order a person reads their names, for going
// on to the next or back to the previous one.
#pragma once

#include <string>
#include <vector>

namespace orvane {

// Natural order: runs of digits compare by their value ("2" before "10"),
// everything else letter by letter without regard to case; names that still
// tie compare byte by byte.
bool NaturalLess(const std::string& a, const std::string& b);

// The movie files (*.vmd in any letter case) of the folder `path` is in, as
// full paths in natural order of their names. For a movie inside a disc image
// or archive ("GAME.CUE:/MOVIES/A.VMD"), the movies of its folder there.
std::vector<std::string> FolderMovies(const std::string& path);

// The movie `step` places (1 or -1) after `path` among its folder's movies,
// wrapping around at either end; empty when the folder holds none. A path
// that is no longer there counts from where its name would stand.
std::string NeighbourMovie(const std::string& path, int step);

} // namespace orvane
