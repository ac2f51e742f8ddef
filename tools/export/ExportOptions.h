// Command line of orvane-export.
#pragma once

#include <optional>
#include <string>

namespace orvane {

struct ExportOptions {
    bool info = false;
    bool json = false;
    std::string videoPath; // "-" for standard output
    std::string audioPath;
    std::string pngDir;
    std::string moviePath;
};

// Parses argv; on a usage error returns nullopt and puts the reason in `error`.
std::optional<ExportOptions> ParseExportOptions(int argc, char** argv, std::string& error);

extern const char* const kExportUsage;

} // namespace orvane
