// What an image or archive holds, read once: its files with where their bytes
// lie. Shared by the disc and archive readers, the resolver and FindMovies.
#pragma once

#include "container/MovieSource.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::images {

// The most entries, directory bytes and folder depth one image is read for:
// far past any game's disc (a few thousand files), far short of what a
// damaged or hostile image could make a reader walk or allocate.
constexpr std::size_t kMaxEntries = 100000;
constexpr std::uint64_t kMaxDirectoryBytes = 64ull * 1024 * 1024;
constexpr int kMaxDepth = 64;
// The largest movie file the core addresses (its positions are 32-bit).
constexpr std::uint64_t kMaxMovieBytes = 0xFFFFFFFFull;

struct ImageEntry {
    std::string path; // "/MOVIES/INTRO.VMD", exactly as stored
    std::uint64_t bytes = 0;
    bool startsLikeMovie = false;
    // Read in place: `file` holds the bytes in `region`'s shape (fd unset).
    bool inPlace = false;
    std::string file;
    MovieRegion region;
    // Otherwise copied out when opened: the n-th entry of an archive, or
    // the file starting at `sector` of a disc libcdio reads.
    std::size_t archiveIndex = 0;
    std::uint64_t sector = 0;
    // Set when the entry cannot be read (it lies past the image's end): the
    // reason it is refused, one line naming the image.
    std::string damage;
};

enum class ImageFormat { Disc, Archive };

struct ImageIndex {
    std::string image; // the image's path, as given
    ImageFormat format = ImageFormat::Disc;
    std::vector<ImageEntry> entries; // sorted by path
    std::vector<std::string> problems;
};

} // namespace orvane::images
