// Disc images: ISO 9660 images (.iso), raw-sector CD images described by a
// .cue sheet (MODE1/2352, MODE2/2352 form 1, the data track among audio
// tracks, one .bin or one per track), a lone raw .bin, and .toc and .nrg
// images through libcdio.
#pragma once

#include "ImageIndex.h"
#include "Result.h"

#include <string>

namespace orvane::images {

// True when `path` names a disc image by its extension or its content.
bool LooksLikeDisc(const std::string& path);

// The image's files. Files of an .iso, a .cue's .bin or a lone .bin are read
// in place; those of a .toc or .nrg image have inPlace false and are copied
// out by CopyDiscFile.
Result<ImageIndex> ReadDisc(const std::string& path);

// Writes the file `entry` of the disc `path` (read by libcdio) into `fd`.
Result<void> CopyDiscFile(const std::string& path, const ImageEntry& entry, int fd);

} // namespace orvane::images
