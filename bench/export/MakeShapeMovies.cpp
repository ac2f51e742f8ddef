// Writes short movies of the largest shapes the player opens, with sound, for
// bench/export-memory.sh:
//   orvane_shape_movies DIR
// Each is named WIDTHxHEIGHT.vmd.
#include "OutputFile.h"
#include "StudyMovie.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    using namespace orvane;
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_shape_movies DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // The published sample's shape; the largest square picture (4 Mi
    // pixels); the widest picture a shared output takes (8191 pixels at
    // most); the tallest 1079-row picture of 4 Mi pixels, which --scale auto
    // doubles to the largest automatic picture; the largest picture --scale
    // 8 takes within 8191 pixels a side; and the largest pictures --webm,
    // --webm --lossless and --webp (at --scale 2) take within their memory.
    const struct {
        std::uint16_t width, height;
    } shapes[] = {{640, 320},   {2048, 2048}, {8190, 512},  {3886, 1079},
                  {1022, 1022}, {1646, 1646}, {1466, 1466}, {1378, 1378}};
    int status = 0;
    for (const auto& s : shapes) {
        testing::StudyMovieSpec spec;
        spec.frames = 10;
        spec.width = s.width;
        spec.height = s.height;
        spec.sliceSize = 2205; // 10 frames a second
        spec.varied = false;
        spec.ballSize = 64;
        spec.distinctSlices = 2;
        const std::string name = std::to_string(s.width) + "x" + std::to_string(s.height) + ".vmd";
        if (const Result<> written =
                WriteWholeFile((dir / name).string(), testing::BuildStudyMovie(spec));
            !written) {
            std::fprintf(stderr, "orvane_shape_movies: %s\n", written.Error().Message().c_str());
            status = 1;
        }
    }
    return status;
}
