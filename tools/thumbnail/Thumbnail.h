// A movie's thumbnail for file managers: the frame a third of the way into
// the movie, shown as the games' 4:3 screens showed it, enlarged by the
// largest whole number that keeps its longer side within the size asked for
// (sharp pixels), or, when even 1x is larger, shrunk smoothly to fit.
//
// A file manager asks for one on every movie it shows, so the decoding has a
// time limit: a movie whose frame a third in is not reached within it gives
// no thumbnail (a failure), never another frame.
#pragma once

#include "Result.h"

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace orvane {

struct ThumbnailPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgb; // RGB24, rows top first
};

inline constexpr std::chrono::milliseconds kThumbnailTimeLimit{2000};

// `size`: the largest the longer side may be (1 and up); `timeLimit`: the
// longest the decoding may take. A failure says why the movie gives no
// picture, without its name.
Result<ThumbnailPicture> MakeThumbnail(const std::string& moviePath, int size,
                                       std::chrono::milliseconds timeLimit = kThumbnailTimeLimit);

// Before any work: `output` is not the movie (nor a link to it), and is a
// regular file that can be written or a new file in a folder that takes it.
Result<> CheckThumbnailOutput(const std::string& output, const std::string& moviePath);

// Writes the picture as an RGB PNG file, complete or not at all. Made in
// memory first; an existing regular file is then written in place, since the
// desktop's thumbnail service reads the result through the file it made and
// still holds open; a new file appears under its name only when complete. A
// device, FIFO, socket or folder is refused: thumbnails are regular files.
Result<> WriteThumbnailPng(const std::string& path, const ThumbnailPicture& picture);

} // namespace orvane
