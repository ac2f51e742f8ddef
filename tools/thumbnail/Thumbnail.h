// A movie's thumbnail for file managers: the frame a third of the way into
// the movie, shown as the games' 4:3 screens showed it, enlarged by the
// largest whole number that keeps its longer side within the size asked for
// (sharp pixels), or, when even 1x is larger, shrunk smoothly to fit.
#pragma once

#include "Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct ThumbnailPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // RGB24, rows top first
};

// `size`: the largest the longer side may be (1 and up). A failure says why
// the movie gives no picture, without its name.
Result<ThumbnailPicture> MakeThumbnail(const std::string& moviePath, int size);

// Writes the picture as an RGB PNG file, complete or not at all.
Result<> WriteThumbnailPng(const std::string& path, const ThumbnailPicture& picture);

} // namespace orvane
