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
// order (by number: Disc 10 follows Disc 9), `path` among them; only `path`,
// unlabelled, when it has no siblings. Siblings are in the same folder, of the
// same kind (regular files or folders) and named the same but for the number
// after a disc word: CD, Disc or Disk in any case, with a space, '_', '-' or
// '.' before the number or nothing ("GAME_CD2.cue", "Game (Disc 2).iso",
// "CD2/"). A folder that is no disc but holds discs' folders ("GAME/" with
// "Disc 1/" and "Disc 2/") gives those folders. Labels are "Disc N". Reads
// only folder listings; a folder that cannot be listed gives no siblings.
std::vector<Disc> DiscsOfGame(const std::string& path);

} // namespace orvane::images
