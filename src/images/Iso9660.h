// The files of an ISO 9660 file system, read from its sectors: Rock Ridge
// names where the primary tree has them, otherwise Joliet names, otherwise
// the plain names without their ";1" versions.
//
// Untrusted: every directory is checked against the track's end, a
// directory seen twice (a loop) is not entered again, and the entries,
// directory bytes and depth read are capped (ImageIndex.h). Damage to one
// directory or file is a problem of the listing, the rest is still read.
#pragma once

#include "ImageIndex.h"
#include "Result.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::images {

// The sectors of a disc's data track, in 2048-byte payloads, numbered from
// the track's start.
class SectorSource {
  public:
    virtual ~SectorSource() = default;
    // Reads `count` sectors from `sector`; false past the track's end or on
    // a read error.
    virtual bool Read(std::uint64_t sector, std::uint32_t count, unsigned char* out) = 0;
    virtual std::uint64_t Sectors() const = 0;
    // The disc's address of the track's first sector: a file system after
    // audio tracks usually counts its extents from the disc's start.
    virtual std::uint64_t TrackStart() const = 0;
    // Where `sector` onwards lies in a file, for reading in place; false
    // when the bytes can only be read through this source.
    virtual bool Place(std::uint64_t sector, std::string& file, MovieRegion& region) const = 0;
};

struct IsoFile {
    std::string path;         // "/MOVIES/INTRO.VMD"
    std::uint64_t sector = 0; // in the source's numbering
    std::uint64_t bytes = 0;
    std::string damage; // why it cannot be read, or empty
};

// The image is only named in reasons ("GAME.ISO: ...").
Result<std::vector<IsoFile>> ReadIsoFiles(SectorSource& source, const std::string& image,
                                          std::vector<std::string>& problems);

} // namespace orvane::images
