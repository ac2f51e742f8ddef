// Where movies are found: loose files, folders of them, and the disc images
// and archives games are kept in (ISO 9660 images, raw-sector CD images
// described by .cue, .toc or .nrg files, .zip, .7z and .tar.* archives).
//
// A movie inside an image is named "IMAGE:/PATH/IN/IMAGE" (for example
// "GAME.CUE:/MOVIES/INTRO.VMD"); once InstallImageReader has run, every
// program opens such a name as it opens a loose file. A name that exists as a
// file is always that file, colon or not.
#pragma once

#include "Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::images {

// Makes the movie reader take "IMAGE:/PATH" names. Call once, at start-up,
// before any movie is opened and before any thread starts.
void InstallImageReader();

// A name split into the image and the path inside it; `inner` is empty for a
// name that is a file of its own (or names nothing at all).
struct MovieName {
    std::string image; // the image or archive file ("GAME.CUE"), or the whole name
    std::string inner; // "/MOVIES/INTRO.VMD", or empty
};
MovieName SplitMovieName(const std::string& name);

// What a path given on the command line, or dropped on the window, names.
enum class SourceKind {
    Movie,  // a loose movie file, or a movie inside an image
    Folder, // a folder, searched for movies
    Image,  // a disc image or archive, searched for movies
    Other,  // anything else (a file that is neither; the caller opens it as a
            // movie and reports why it is not one)
};
SourceKind KindOfSource(const std::string& path);

struct FoundMovie {
    std::string name;      // what every program opens: a path, or "IMAGE:/PATH"
    std::string shownPath; // the path below the folder or inside the image,
                           // "MOVIES/INTRO.VMD"; a loose file's own name
    std::string disc;      // the disc it is on, when several discs are shown
                           // together ("CD 1"); otherwise empty
    std::uint64_t bytes = 0;
};

struct MovieList {
    std::vector<FoundMovie> movies; // sorted by shownPath, byte order
    // Entries that could not be looked at (an unreadable folder, a damaged
    // archive member), one line each naming it; the rest are still listed.
    std::vector<std::string> problems;
};

// Every movie in a folder (searched recursively) or inside an image, found by
// content: a file is a movie when its first bytes are a movie header, whatever
// its name. A failure says why the folder or image as a whole cannot be read.
Result<MovieList> FindMovies(const std::string& folderOrImage);

// "MOVIES_INTRO" for "MOVIES/INTRO.VMD": the stem outputs made from a found
// movie are named after ('/' becomes '_', the extension goes).
std::string OutputStem(const FoundMovie& movie);

} // namespace orvane::images
