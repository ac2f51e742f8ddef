// orvane_hostile_subtitles DIR: writes what bench/hostile-subtitles.sh
// measures: movie.vmd (320x200, 12 s at 15 frames a second), the hostile
// subtitle files of the tests (each refused), and files just inside the
// limits (each drawn), whose worst frame time and peak memory the script
// reports. The big ones (1 GiB, /dev/zero) the script makes itself.
#include "HostileSubtitles.h"
#include "StudyMovie.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace orvane::testing;

bool Write(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_hostile_subtitles DIR\n");
        return 2;
    }
    const std::filesystem::path dir = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);

    StudyMovieSpec spec;
    spec.frames = 180;
    spec.width = 320;
    spec.height = 200;
    spec.sound = SoundLayout::Mono16;
    spec.sliceSize = 1470;
    spec.sliceCount = 6;
    spec.varied = false;
    spec.ballSize = 40;
    spec.distinctSlices = 4;
    const Bytes movie = BuildStudyMovie(spec);
    bool ok = Write(dir / "movie.vmd", std::string(movie.begin(), movie.end()));

    for (const HostileSubtitle& h : HostileSubtitles())
        ok = Write(dir / ("hostile-" + h.name), h.text) && ok;

    for (const HostileSubtitle& e : EdgeSubtitles())
        ok = Write(dir / e.name, e.text) && ok;
    if (!ok) {
        std::fprintf(stderr, "orvane_hostile_subtitles: %s: could not write the files\n", argv[1]);
        return 1;
    }
    return 0;
}
