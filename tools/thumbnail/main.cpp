// orvane-thumbnail: writes a movie's thumbnail as a PNG file, for file
// managers (the freedesktop thumbnailer convention): on any failure it writes
// nothing and exits non-zero. Thumbnail services differ in how they take the
// result: GNOME's names a new file and reads it by name; tumbler makes the
// file, keeps it open and reads it through that descriptor, so an existing
// file is written in place (Thumbnail.h).
#include "Thumbnail.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

namespace {

constexpr const char* kUsage =
    "usage: orvane-thumbnail [-s SIZE] [-t SECONDS] MOVIE OUTPUT.png\n"
    "Writes the frame a third of the way into MOVIE as a PNG thumbnail: shown\n"
    "4:3 as the games' screens showed it, enlarged by the largest whole number\n"
    "that keeps its longer side within SIZE pixels (default 256), or shrunk\n"
    "smoothly when it is larger. OUTPUT must be a regular file (or a new one):\n"
    "an existing file is written in place, as thumbnail services expect. When\n"
    "that frame is not reached within the time limit, there is no thumbnail.\n"
    "Writes nothing and exits 1 on any failure.\n"
    "  -s, --size SIZE          the longest side, 1 to 4096 pixels\n"
    "  -t, --time-limit SECONDS the longest the decoding may take, 0.001 to 600\n"
    "                           seconds (default 2)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n";

} // namespace

int main(int argc, char** argv) {
    int size = 256;
    std::chrono::milliseconds timeLimit = orvane::kThumbnailTimeLimit;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (arg == "--version") {
            std::cout << "orvane-thumbnail " ORVANE_VERSION "\n";
            return 0;
        }
        if (arg == "-s" || arg == "--size") {
            const std::string_view value = i + 1 < argc ? std::string_view(argv[++i]) : "";
            const auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), size);
            if (ec != std::errc() || end != value.data() + value.size() || size < 1 ||
                size > 4096) {
                std::cerr << "orvane-thumbnail: " << arg << " needs a size from 1 to 4096, not '"
                          << value << "'\n"
                          << kUsage;
                return 2;
            }
        } else if (arg == "-t" || arg == "--time-limit") {
            const std::string_view value = i + 1 < argc ? std::string_view(argv[++i]) : "";
            double seconds = 0;
            const auto [end, ec] =
                std::from_chars(value.data(), value.data() + value.size(), seconds);
            if (ec != std::errc() || end != value.data() + value.size() ||
                !(seconds >= 0.001 && seconds <= 600)) {
                std::cerr << "orvane-thumbnail: " << arg
                          << " needs a number of seconds from 0.001 to 600, not '" << value << "'\n"
                          << kUsage;
                return 2;
            }
            timeLimit = std::chrono::milliseconds(std::lround(seconds * 1000));
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "orvane-thumbnail: unknown option " << arg << "\n" << kUsage;
            return 2;
        } else {
            files.emplace_back(arg);
        }
    }
    if (files.size() != 2) {
        std::cerr << "orvane-thumbnail: needs a movie and an output file\n" << kUsage;
        return 2;
    }
    // Before any work: never over the movie, and only into a regular file.
    if (auto checked = orvane::CheckThumbnailOutput(files[1], files[0]); !checked) {
        std::cerr << "orvane-thumbnail: " << checked.Error().Message() << "\n";
        return 1;
    }
    const auto thumbnail = orvane::MakeThumbnail(files[0], size, timeLimit);
    if (!thumbnail) {
        std::cerr << "orvane-thumbnail: " << files[0] << ": " << thumbnail.Error().Message()
                  << "\n";
        return 1;
    }
    if (auto written = orvane::WriteThumbnailPng(files[1], *thumbnail); !written) {
        std::cerr << "orvane-thumbnail: " << written.Error().Message() << "\n";
        return 1;
    }
    return 0;
}
