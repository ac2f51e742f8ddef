// Command line of orvane-export.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

struct ExportOptions {
    bool info = false;
    bool json = false;
    bool help = false;
    bool version = false;
    std::string videoPath; // "-" for standard output
    std::string audioPath;
    std::string pngDir;
    std::string gifPath;
    std::string statsPath;
    std::string subtitlesPath; // burnt into the picture outputs
    int pngLevel = 1;
    unsigned pngThreads = 2;          // PNG frames compressed at once
    std::optional<std::int32_t> from; // first frame to write
    std::optional<std::int32_t> to;   // last frame to write, inclusive
    std::vector<std::string> movies;  // files and folders, in the order given

    // True when a frame of the movie has to be decoded for what was asked.
    bool DecodesFrames() const {
        return !videoPath.empty() || !audioPath.empty() || !pngDir.empty() || !gifPath.empty() ||
               !statsPath.empty();
    }
};

// Parses argv; on a usage error returns nullopt and puts the reason in `error`.
std::optional<ExportOptions> ParseExportOptions(int argc, char** argv, std::string& error);

extern const char* const kExportUsage;

} // namespace orvane
