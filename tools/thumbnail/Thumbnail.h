// A movie's thumbnail for file managers: the frame a third of the way into
// the movie, shown as the games' 4:3 screens showed it, enlarged by the
// largest whole number that keeps its longer side within the size asked for
// (sharp pixels), or, when even 1x is larger, shrunk smoothly to fit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct ThumbnailPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // RGB24, rows top first
};

struct ThumbnailResult {
    bool ok = false;
    std::string error; // why not, one line
    ThumbnailPicture picture;
};

// `size`: the largest the longer side may be (1 and up).
ThumbnailResult MakeThumbnail(const std::string& moviePath, int size);

// Writes the picture as an RGB PNG file, complete or not at all; an empty
// string or the reason.
std::string WriteThumbnailPng(const std::string& path, const ThumbnailPicture& picture);

} // namespace orvane
