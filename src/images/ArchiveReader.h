// Archives through libarchive: .zip, .7z, .tar and compressed tars (and the
// other formats libarchive reads as archives of files). Stored zip entries
// and the entries of an uncompressed tar are read in place; other entries are
// unpacked when a movie among them is opened.
#pragma once

#include "ImageIndex.h"
#include "Result.h"

#include <string>

namespace orvane::images {

bool LooksLikeArchive(const std::string& path);

Result<ImageIndex> ReadArchive(const std::string& path);

// Unpacks `entry` of the archive `path` into `fd`, refusing one larger than
// the largest movie; memory stays at libarchive's blocks.
Result<void> UnpackArchiveEntry(const std::string& path, const ImageEntry& entry, int fd);

} // namespace orvane::images
