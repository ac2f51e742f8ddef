// The discs of one game: a game on several CDs is usually kept as images
// named alike but for the disc's number (GAME_CD1.cue, GAME_CD2.cue; "Game
// (Disc 1).iso") or as folders named "Disc 1", "Disc 2" (or "CD1", "CD2").
#pragma once

#include <string>
#include <vector>

namespace orvane::images {

struct Disc {
    std::string path;  // the image or folder
    std::string label; // "Disc 1"; empty for a game of one disc
};

// The discs of the game `path` (a disc image or a folder) belongs to, in disc
// order, `path` among them; only `path`, unlabelled, when it has no siblings.
std::vector<Disc> DiscsOfGame(const std::string& path);

} // namespace orvane::images
