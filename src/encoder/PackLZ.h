// The LZ packer: the inverse of the player's LZ unpacker, for the encoder,
// fixtures, the demo movie and benchmarks. Matches are found through hash
// chains (the longest of the newest `chainLimit` candidates), with one step
// of lazy matching.
//
// A stream is the unpacked length (i32), in extended mode the marker
// 0x56781234, then groups of a flag byte (bit i set: item i is a literal) and
// up to eight items. A match names an ABSOLUTE position in a 4096-byte window
// that starts filled with 0x20 and is written from 4078 (plain) or 273
// (extended) on; the unpacker copies it byte by byte through the window, so a
// match may overlap the bytes it produces. The packer therefore searches like
// any LZ77 coder over the data with 4096 virtual 0x20 bytes in front of it and
// turns each distance into the window position the unpacker will read.
#pragma once

#include "Bytes.h"

#include <cstddef>
#include <optional>
#include <span>

namespace orvane::encoder {

enum class LZMode {
    Plain,    // matches of 3..18 bytes, two bytes each
    Extended, // marker after the length; 3..17 in two bytes, 18..273 in three
};

struct LZOptions {
    bool literalsOnly = false;   // every item a literal: flag bytes are all 0xFF
    std::size_t chainLimit = 48; // candidates tried per position (ratio against speed)
    bool lazy = true;            // look one byte on for a longer match
};

// Packs `data` into one stream of the given mode. A plain stream always starts
// with a literal, so that its first group can never read as the extended marker.
Bytes PackLZ(std::span<const std::uint8_t> data, LZMode mode, const LZOptions& options = {});

// The same stream when it is shorter than `limit` bytes, else nothing: a
// caller comparing packings stops as soon as one cannot win. `longestMatch`,
// when given, receives the longest match the search found.
std::optional<Bytes> PackLZBelow(std::span<const std::uint8_t> data, LZMode mode,
                                 const LZOptions& options, std::size_t limit,
                                 std::size_t* longestMatch = nullptr);

// Whether the extended packing of `data` is its plain packing (made with the
// same options, whose search found no match longer than `longestPlainMatch`)
// with the same items, and so exactly 4 bytes longer: the searches then run
// alike, as long as no plain match reached the plain mode's longest and the
// data does not open with three spaces (which only the extended stream may
// take from the window's first content, its first item not being a literal).
bool ExtendedIsPlainAndMarker(std::span<const std::uint8_t> data, std::size_t longestPlainMatch);

} // namespace orvane::encoder
