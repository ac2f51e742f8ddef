// Writes the movies the browser tests open:
//   orvane_web_movies DIR          DIR/varied/*.vmd (every part kind, sound
//                                  layout, video method and packing),
//                                  DIR/damaged/*.vmd, DIR/hostile/*.vmd,
//                                  DIR/study.vmd (10 seconds with sound)
//   orvane_web_movies --long FILE  a 30-minute 640x320 movie for the
//                                  seeking benchmark
#include "HostileMovies.h"
#include "OutputFile.h"
#include "StudyMovie.h"
#include "VariedMovies.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace orvane;
namespace fs = std::filesystem;

int status = 0;

void Save(const fs::path& path, const testing::Bytes& bytes) {
    if (const Result<> written = WriteWholeFile(path.string(), bytes); !written) {
        std::fprintf(stderr, "orvane_web_movies: %s\n", written.Error().Message().c_str());
        status = 1;
    }
}

testing::Bytes LongMovie() {
    testing::StudyMovieSpec spec;
    spec.frames = 30 * 60 * 15;
    spec.width = 640;
    spec.height = 320;
    spec.sound = testing::SoundLayout::Stereo16;
    spec.sliceSize = 22050 / 15; // one slice a frame
    spec.sliceCount = 8;
    spec.varied = false;
    spec.ballSize = 48;
    spec.distinctSlices = 32;
    return testing::BuildStudyMovie(spec);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--long") {
        Save(argv[2], LongMovie());
        return status;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_web_movies DIR | --long FILE\n");
        return 2;
    }
    const fs::path dir = argv[1];
    for (const char* sub : {"varied", "damaged", "hostile"})
        fs::create_directories(dir / sub);

    std::vector<testing::NamedMovie> movies = testing::VariedMovies();
    for (const testing::NamedMovie& m : movies)
        Save(dir / "varied" / (m.name + ".vmd"), m.bytes);

    // A movie cut short: its header and tables promise frames the file no
    // longer holds. Text that is no movie at all. A header that asks for a
    // picture far beyond any real movie.
    testing::Bytes cut = movies.front().bytes;
    cut.resize(cut.size() * 2 / 3);
    Save(dir / "damaged" / "cut-short.vmd", cut);
    const std::string text = "This is a text file, not a movie.\n";
    Save(dir / "damaged" / "not-a-movie.vmd", testing::Bytes(text.begin(), text.end()));
    Save(dir / "damaged" / "huge-picture.vmd", bench::HugePictureHeader(8192, 8192));

    // Long enough to pause, resume and jump 5 seconds in.
    testing::StudyMovieSpec study;
    study.frames = 150;
    study.width = 64;
    study.height = 48;
    study.sound = testing::SoundLayout::Mono16;
    study.sliceSize = 22050 / 15;
    study.sliceCount = 6;
    Save(dir / "study.vmd", testing::BuildStudyMovie(study));

    // The costliest frames a file can ask for.
    Save(dir / "hostile" / "heavy-lz.vmd", bench::HeavyFrameMovie(1000, 4u << 20));
    return status;
}
