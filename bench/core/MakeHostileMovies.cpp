// Writes the hostile movies of HostileMovies.h into a folder, for
// bench/hostile-limits.sh:
//   orvane_hostile_movies DIR
#include "HostileMovies.h"
#include "OutputFile.h"

#include <cstdio>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    using namespace orvane;
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_hostile_movies DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    const struct {
        const char* name;
        testing::Bytes bytes;
    } movies[] = {
        {"heavy-lz.vmd", bench::HeavyFrameMovie(1000, 4u << 20)},
        {"heavy-lz-short.vmd", bench::HeavyFrameMovie(20, 4u << 20)},
        // The thumbnailer's: its frame a third in lies behind 21,845 heavy
        // frames (minutes of decoding without its time limit).
        {"heavy-lz-long.vmd", bench::HeavyFrameMovie(65535, 4u << 20)},
        // The fuzzers' regression input: small, and still seconds a frame
        // when a frame's work is not bounded.
        {"heavy-lz-fuzz.vmd", bench::HeavyFrameMovie(4, 256u << 10)},
        {"huge-picture.vmd", bench::HugePictureHeader(8192, 8192)},
        {"largest-picture.vmd", bench::HugePictureHeader(2048, 2048)},
        {"rate-1hz.vmd", bench::SoundRateMovie(100, 1, 1)},
        {"rate-1000hz.vmd", bench::SoundRateMovie(100, 1000, 100)},
    };
    int status = 0;
    for (const auto& m : movies) {
        if (const Result<> written = WriteWholeFile((dir / m.name).string(), m.bytes); !written) {
            std::fprintf(stderr, "orvane_hostile_movies: %s\n", written.Error().Message().c_str());
            status = 1;
        }
    }
    return status;
}
