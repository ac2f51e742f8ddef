// A .cue sheet's data track: which file holds it, where, in which sector
// shape. Only what reading the data track needs is taken from the sheet;
// everything is checked against the files themselves.
#pragma once

#include "Result.h"

#include <cstdint>
#include <string>

namespace orvane::images {

struct DataTrack {
    int number = 0;
    std::string file;            // the .bin holding it, as found on disk
    std::uint64_t fileStart = 0; // the byte its first sector starts at
    std::uint64_t sectors = 0;   // its length
    std::uint64_t discStart = 0; // its first sector's address on the disc
    std::uint32_t sectorBytes = 2352;
    std::uint32_t payloadOffset = 16; // 16 for MODE1/2352, 24 for MODE2/2352, 0 for */2048
};

// Failures name the sheet: "GAME.CUE: track 2's file GAME.BIN is missing".
Result<DataTrack> ReadCueSheet(const std::string& cuePath);

// The shape of a data sector in a raw image: what the sync pattern and mode
// byte of `sector` (2352 bytes) say, to compare with what the sheet says.
// 1 or 2 for MODE1 or MODE2, 0 for no data sector.
int RawSectorMode(const unsigned char* sector);

} // namespace orvane::images
