#include "ExportOptions.h"

#include "picture/PixelScale.h"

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
    "  --webm FILE     write a WebM video: the frames as VP9, the sound as Opus\n"
    "  --webp FILE     write the frames as an animated, lossless WebP (exact pixels)\n"
    "  --scale K       WebM and WebP pictures K times larger, 1 (default) to 8, sharp;\n"
    "                  auto: the smallest K whose picture has 1080 rows or more\n"
    "  --aspect A      1:1 (default) or 4:3: rows repeated to show the picture 6/5\n"
    "                  times taller, as the 4:3 screens of the games showed it\n"
    "  --quality Q     WebM picture quality, 0 (best, largest) to 63 (default 24)\n"
    "  --lossless      WebM pictures in VP9's lossless mode: decoding gives back\n"
    "                  every pixel exactly (4:4:4 red, green, blue planes)\n"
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
        } else if (arg == "--webm") {
            if (!value(o.webmPath))
                return std::nullopt;
        } else if (arg == "--webp") {
            if (!value(o.webpPath))
                return std::nullopt;
        } else if (arg == "--scale") {
            std::string text;
            if (!value(text))
                return std::nullopt;
            const auto v = ParseNumber(text);
            if (text == "auto") {
                o.shareScale.zoom = 0;
            } else if (v && *v >= 1 && *v <= kMaxShareZoom) {
                o.shareScale.zoom = static_cast<int>(*v);
            } else {
                error = "--scale needs a whole number from 1 to " + std::to_string(kMaxShareZoom) +
                        " or auto, not '" + text + "'";
                return std::nullopt;
            }
        } else if (arg == "--aspect") {
            std::string text;
            if (!value(text))
                return std::nullopt;
            if (text != "4:3" && text != "1:1") {
                error = "--aspect needs 1:1 or 4:3, not '" + text + "'";
                return std::nullopt;
            }
            o.shareScale.tallPixels = text == "4:3";
        } else if (arg == "--quality") {
            const auto v = number(0, 63);
            if (!v)
                return std::nullopt;
            o.webmQuality = static_cast<int>(*v);
        } else if (arg == "--lossless") {
            o.webmLossless = true;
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
    for (const std::string* path :
         {&o.videoPath, &o.audioPath, &o.gifPath, &o.statsPath, &o.webmPath, &o.webpPath}) {
        if (*path == "-" && path != &o.videoPath) {
            error = "only --video can write to standard output";
            return std::nullopt;
        }
    }
    return o;
}

} // namespace orvane
