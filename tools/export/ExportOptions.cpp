#include "ExportOptions.h"

#include <string_view>

namespace orvane {

const char* const kExportUsage =
    "usage: orvane-export [--info] [--json] [--video FILE] [--audio FILE] [--png DIR] MOVIE\n"
    "  --info        print the Movie Information text\n"
    "  --json        print the movie's format as one JSON object\n"
    "  --video FILE  write every frame as raw RGB24 (- for standard output)\n"
    "  --audio FILE  write the sound as a PCM WAV file\n"
    "  --png DIR     write every frame as DIR/frame_NNNNN.png\n";

std::optional<ExportOptions> ParseExportOptions(int argc, char** argv, std::string& error) {
    ExportOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                error = std::string(arg) + " needs a value";
                return false;
            }
            into = argv[++i];
            return true;
        };
        if (arg == "--info") {
            o.info = true;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--video") {
            if (!value(o.videoPath))
                return std::nullopt;
        } else if (arg == "--audio") {
            if (!value(o.audioPath))
                return std::nullopt;
        } else if (arg == "--png") {
            if (!value(o.pngDir))
                return std::nullopt;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "-") {
            error = "unknown option " + std::string(arg);
            return std::nullopt;
        } else if (o.moviePath.empty()) {
            o.moviePath = arg;
        } else {
            error = "more than one movie given";
            return std::nullopt;
        }
    }
    if (o.moviePath.empty()) {
        error = "no movie given";
        return std::nullopt;
    }
    return o;
}

} // namespace orvane
