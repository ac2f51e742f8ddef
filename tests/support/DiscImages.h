// Disc images made for the tests and benchmarks from a folder of files: ISO
// 9660 images (made by xorriso, with Joliet and Rock Ridge names unless
// turned off) and CD images with raw 2352-byte sectors described by a .cue
// sheet (MODE1/2352 or MODE2/2352 form 1), the data track among CD-audio
// tracks of silence anywhere on the disc, in one .bin file or one per track.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace orvane::testing {

enum class DiscKind { Iso, Mode1Raw, Mode2Raw };

struct DiscLayout {
    DiscKind kind = DiscKind::Iso;
    int audioTracksBefore = 0;             // CD-audio tracks ahead of the data track
    int audioTracksAfter = 0;              // and after it
    std::uint32_t audioTrackSectors = 300; // each audio track's length (4 s)
    bool filePerTrack = false;             // one .bin per track instead of one for all
    bool joliet = true;
    bool rockRidge = true;
    std::string volumeId = "GAME";
};

// Makes a disc of `folder`'s files in `outDir`, named `stem` (stem.iso, or
// stem.cue with stem.bin or stem-NN.bin), and returns the file to open: the
// .iso or the .cue. A data track after audio tracks holds a file system
// addressed from the disc's start, as on a real mixed-mode disc. Throws
// std::runtime_error when xorriso fails or a file cannot be written.
std::filesystem::path MakeDisc(const std::filesystem::path& folder,
                               const std::filesystem::path& outDir, const std::string& stem,
                               const DiscLayout& layout = {});

// The sector at logical block `lba` of a raw disc made by MakeDisc: its byte
// offset in the (single) .bin file, for tests that damage one on purpose.
std::uint64_t RawSectorOffset(std::uint32_t lba);

} // namespace orvane::testing
