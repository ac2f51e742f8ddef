#include "ExportOptions.h"

#include <charconv>
#include <string_view>

namespace orvane {

const char* const kExportUsage =
    "usage: orvane-export [OPTIONS] MOVIE...\n"
    "  --info          print the Movie Information text\n"
    "  --json          print the movie's format as one JSON object\n"
    "  --video FILE    write the frames as raw RGB24 (- for standard output)\n"
    "  --audio FILE    write the sound as a PCM WAV file\n"
    "  --png DIR       write each frame as DIR/frame_NNNNN.png (8-bit palette)\n"
    "  --png-level N   PNG compression: 0 none, 1 fastest (default) ... 9 smallest\n"
    "  --gif FILE      write the frames as an animated GIF\n"
    "  --stats FILE    write one JSON object per frame describing its parts\n"
    "  --subtitles FILE  burn an .srt, .ass or .ssa file's text into the --png,\n"
    "                  --gif and --video frames (still 256 colours a frame)\n"
    "  --from N        first frame to write (default 0)\n"
    "  --to M          last frame to write, inclusive (default the last)\n"
    "  --help          show this help and exit\n"
    "  --version       show the version and exit\n"
    "Several movies, or folders of *.vmd movies, make a batch: each output is then a\n"
    "folder holding one file (or, for --png, one folder) per movie, named after it.\n";

namespace {

std::optional<std::int64_t> ParseNumber(std::string_view text) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

} // namespace

std::optional<ExportOptions> ParseExportOptions(int argc, char** argv, std::string& error) {
    ExportOptions o;
    bool optionsEnded = false;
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
        auto number = [&](std::int64_t low, std::int64_t high) -> std::optional<std::int64_t> {
            std::string text;
            if (!value(text))
                return std::nullopt;
            const auto v = ParseNumber(text);
            if (!v || *v < low || *v > high) {
                error = std::string(arg) + " needs a number from " + std::to_string(low) + " to " +
                        std::to_string(high) + ", not '" + text + "'";
                return std::nullopt;
            }
            return v;
        };
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            o.movies.emplace_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "--info") {
            o.info = true;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--video") {
            if (!value(o.videoPath))
                return std::nullopt;
        } else if (arg == "--audio") {
            if (!value(o.audioPath))
                return std::nullopt;
        } else if (arg == "--png") {
            if (!value(o.pngDir))
                return std::nullopt;
        } else if (arg == "--gif") {
            if (!value(o.gifPath))
                return std::nullopt;
        } else if (arg == "--stats") {
            if (!value(o.statsPath))
                return std::nullopt;
        } else if (arg == "--subtitles") {
            if (!value(o.subtitlesPath))
                return std::nullopt;
        } else if (arg == "--png-level") {
            const auto v = number(0, 9);
            if (!v)
                return std::nullopt;
            o.pngLevel = static_cast<int>(*v);
        } else if (arg == "--from" || arg == "--to") {
            const auto v = number(0, 65535);
            if (!v)
                return std::nullopt;
            (arg == "--from" ? o.from : o.to) = static_cast<std::int32_t>(*v);
        } else {
            error = "unknown option " + std::string(arg) + " (--help lists the options)";
            return std::nullopt;
        }
    }
    if (o.help || o.version)
        return o;
    if (o.movies.empty()) {
        error = "no movie given";
        return std::nullopt;
    }
    if (o.from && o.to && *o.from > *o.to) {
        error = "--from " + std::to_string(*o.from) + " is after --to " + std::to_string(*o.to);
        return std::nullopt;
    }
    if (!o.subtitlesPath.empty() && o.videoPath.empty() && o.pngDir.empty() && o.gifPath.empty()) {
        error = "--subtitles needs a picture output: --png, --gif or --video";
        return std::nullopt;
    }
    for (const std::string* path : {&o.videoPath, &o.audioPath, &o.gifPath, &o.statsPath}) {
        if (*path == "-" && path != &o.videoPath) {
            error = "only --video can write to standard output";
            return std::nullopt;
        }
    }
    return o;
}

} // namespace orvane
