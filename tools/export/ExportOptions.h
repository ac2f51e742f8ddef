// Command line of orvane-export.
#pragma once

#include "Result.h"
#include "SharePicture.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

struct ExportOptions {
    bool info = false;
    bool json = false;
    bool list = false; // a table of the movies (JSON Lines with json), nothing else
    bool help = false;
    bool version = false;
    // One per row of ExportOutputs(): where that output goes, empty when it
    // was not asked for; "-" for standard output.
    std::vector<std::string> outputs;
    std::string subtitlesPath; // burnt into the picture outputs
    int pngLevel = 1;
    ShareScale shareScale; // --scale, --aspect: every picture output
    int webmQuality = 24;  // VP9's constant-quality level, 0 best .. 63
    bool webmLossless = false;
    unsigned pngThreads = 2;          // PNG frames compressed at once
    std::optional<std::int32_t> from; // first frame to write
    std::optional<std::int32_t> to;   // last frame to write, inclusive
    std::vector<std::string> movies;  // files, folders and images, in the order given

    // True when a frame of the movie has to be decoded for what was asked.
    bool DecodesFrames() const;
    // The flag of the output that goes to standard output, if any.
    std::optional<std::string_view> StandardOutputFlag() const;
};

// Parses argv; a usage error is one line.
Result<ExportOptions> ParseExportOptions(int argc, char** argv);

// The whole --help text.
std::string ExportUsage();

} // namespace orvane
