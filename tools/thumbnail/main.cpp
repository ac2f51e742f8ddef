// orvane-thumbnail: writes a movie's thumbnail as a PNG file, for file
// managers (the freedesktop thumbnailer convention): on any failure it writes
// nothing and exits non-zero. Thumbnail services differ in how they take the
// result: GNOME's names a new file and reads it by name; tumbler makes the
// file, keeps it open and reads it through that descriptor, so an existing
// file is written in place (Thumbnail.h).
#include "OptionReader.h"
#include "Thumbnail.h"
#include "images/MovieSources.h"

#include <chrono>
#include <cmath>
#include <iostream>
#include <string>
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
    "smoothly when it is larger. MOVIE may be IMAGE:/PATH, a movie inside a disc\n"
    "image or archive. OUTPUT must be a regular file (or a new one), never inside\n"
    "an image: an existing file is written in place, as thumbnail services expect.\n"
    "When that frame is not reached within the time limit, there is no thumbnail.\n"
    "Writes nothing and exits 1 on any failure.\n"
    "  -s, --size SIZE          the longest side, 1 to 4096 pixels\n"
    "  -t, --time-limit SECONDS the longest the decoding may take, 0.001 to 600\n"
    "                           seconds (default 2)\n"
    "  --help           show this help and exit\n"
    "  --version        show the version and exit\n";

} // namespace

int main(int argc, char** argv) {
    orvane::images::InstallImageReader();
    int size = 256;
    std::chrono::milliseconds timeLimit = orvane::kThumbnailTimeLimit;
    std::vector<std::string> files;
    orvane::OptionReader args(argc, argv);
    auto usageError = [](const std::string& why) {
        std::cerr << "orvane-thumbnail: " << why << "\n" << kUsage;
        return 2;
    };
    while (const auto arg = args.Next()) {
        if (arg->positional) {
            files.emplace_back(arg->text);
        } else if (arg->text == "--help" || arg->text == "-h") {
            std::cout << kUsage;
            return 0;
        } else if (arg->text == "--version") {
            std::cout << "orvane-thumbnail " ORVANE_VERSION "\n";
            return 0;
        } else if (arg->text == "-s" || arg->text == "--size") {
            const auto value = args.Whole(1, 4096, "needs a size from 1 to 4096");
            if (!value)
                return usageError(value.Error().Message());
            size = static_cast<int>(*value);
        } else if (arg->text == "-t" || arg->text == "--time-limit") {
            const auto seconds =
                args.Decimal(0.001, 600, "needs a number of seconds from 0.001 to 600");
            if (!seconds)
                return usageError(seconds.Error().Message());
            timeLimit = std::chrono::milliseconds(std::lround(*seconds * 1000));
        } else {
            return usageError("unknown option " + std::string(arg->text));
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
