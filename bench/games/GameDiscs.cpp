/*
 * Makes the benchmark game once and hands out its paths. BenchGame checks the COMPLETE stamp in
 * the game folder. Only when the stamp is missing or names another version does it clear abandoned
 * temporary folders, build into a folder named after this process, and rename that folder into
 * place. Make writes 200 movie files from five generated movies, then a few files that are not
 * movies, then both disc images from that folder, and the stamp last. The result is built once per
 * process in a function-local static.
 */
#include "GameDiscs.h"

#include "DiscImages.h"
#include "StudyMovie.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <signal.h>
#include <unistd.h>

namespace orvane::bench {

namespace fs = std::filesystem;

namespace {

// Changed whenever what is made changes, so that an older game is made again.
constexpr const char* kVersion = "game-discs 2";
constexpr int kMovieCount = 200;

// The distinct movies: shapes and sound layouts games used, 2.8 to 3.8 MB
// each (half a minute to a minute), so that 200 of them fill a CD.
struct Shape {
    std::uint16_t width, height;
    testing::SoundLayout sound;
    std::uint16_t sampleRate;
    int fps;
    int seconds;
};
// Movie i takes shape i % 5, so movie 0 (the compared movie) always has the first shape: 320x200,
// 16-bit stereo, 40 s.
constexpr Shape kShapes[] = {
    {320, 200, testing::SoundLayout::Stereo16, 22050, 15, 40},
    {640, 320, testing::SoundLayout::Mono16, 22050, 10, 40},
    {320, 200, testing::SoundLayout::Mono8, 22050, 15, 60},
    {640, 480, testing::SoundLayout::Stereo8, 22050, 10, 30},
    {320, 240, testing::SoundLayout::Interleaved16, 22050, 15, 50},
};
constexpr int kShapeCount = static_cast<int>(std::size(kShapes));

testing::Bytes DistinctMovie(const Shape& shape) {
    testing::StudyMovieSpec spec;
    spec.frames = shape.seconds * shape.fps;
    spec.width = shape.width;
    spec.height = shape.height;
    spec.sound = shape.sound;
    spec.sampleRate = shape.sampleRate;
    // One sound slice per frame: 22050 / 15 gives 1470 samples, and 22050 / 10 gives 2205.
    spec.sliceSize = static_cast<std::uint16_t>(shape.sampleRate / shape.fps);
    spec.sliceCount = 8;
    spec.varied = true;
    // The ball is a fifth of the width, for example 64 pixels at 320.
    spec.ballSize = shape.width / 5;
    return testing::BuildStudyMovie(spec);
}

// Movie i's path below the game's folder: most in MOVIES/, some a level down.
std::string MovieName(int i) {
    if (i == 0)
        return kComparedMovie;
    char name[40];
    // Indices 1 to 149 become MOVIES/SC001.VMD to SC149.VMD, and 150 to 199 become
    // MOVIES/EXTRA/EX150.VMD to EX199.VMD.
    if (i < 150)
        std::snprintf(name, sizeof name, "MOVIES/SC%03d.VMD", i);
    else
        std::snprintf(name, sizeof name, "MOVIES/EXTRA/EX%03d.VMD", i);
    return name;
}

void WriteFile(const fs::path& path, const char* data, std::size_t size) {
    // Movie names carry subfolders, so parents are created on every write.
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(data, static_cast<std::streamsize>(size));
    if (!out)
        throw std::runtime_error(path.string() + ": cannot be written");
}

bool IsComplete(const fs::path& dir) {
    std::ifstream stamp(dir / "COMPLETE");
    std::string line;
    // A missing or empty stamp makes getline fail, so the folder counts as incomplete.
    return std::getline(stamp, line) && line == kVersion;
}

// Temporary folders of runs that stopped half-way (their process is gone).
void RemoveAbandoned(const fs::path& root) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(root, ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("game.tmp-", 0) != 0)
            continue;
        // The pid is read after the nine characters of "game.tmp-". The folder is removed only
        // when signal 0 reports ESRCH (no such process), so folders of live runs stay.
        const long pid = std::strtol(name.c_str() + 9, nullptr, 10);
        if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            fs::remove_all(entry.path(), ec);
    }
}

void Make(const fs::path& dir) {
    const fs::path folder = dir / "files";
    std::vector<testing::Bytes> distinct;
    for (const Shape& shape : kShapes)
        distinct.push_back(DistinctMovie(shape));
    for (int i = 0; i < kMovieCount; ++i) {
        // Every movie of one shape gets identical bytes, written to its own file.
        const testing::Bytes& movie = distinct[static_cast<std::size_t>(i % kShapeCount)];
        WriteFile(folder / MovieName(i), reinterpret_cast<const char*>(movie.data()), movie.size());
    }
    // What else a game's disc holds: files the search must look at and pass by.
    const std::string readme = "Insert disc 1 and run SETUP.EXE.\r\n";
    WriteFile(folder / "README.TXT", readme.data(), readme.size());
    // The same 300 KiB patterned buffer fills both files that are not movies.
    std::vector<char> program(300 * 1024);
    for (std::size_t i = 0; i < program.size(); ++i)
        program[i] = static_cast<char>(i * 7 + i / 251);
    WriteFile(folder / "GAME.EXE", program.data(), program.size());
    WriteFile(folder / "DATA/RESOURCE.001", program.data(), program.size());

    testing::MakeDisc(folder, dir / "iso", "GAME");
    testing::DiscLayout raw;
    raw.kind = testing::DiscKind::Mode1Raw;
    raw.audioTracksAfter = 1;
    testing::MakeDisc(folder, dir / "raw", "GAME", raw);
    // Written only after both images exist, so an interrupted Make never leaves a folder that
    // reads as complete.
    WriteFile(dir / "COMPLETE", kVersion, std::char_traits<char>::length(kVersion));
}

fs::path GameRoot() {
    // An unset or empty variable falls back to the build-tree cache.
    if (const char* dir = std::getenv("ORVANE_GAME_DIR"); dir && *dir)
        return dir;
    return ORVANE_BENCH_CACHE_DIR;
}

} // namespace

const GameDiscs& BenchGame() {
    static const GameDiscs game = [] {
        const fs::path root = GameRoot();
        const fs::path dir = root / "game";
        if (!IsComplete(dir)) {
            fs::create_directories(root);
            RemoveAbandoned(root);
            // This process's own leftover folder is cleared before Make writes into it.
            const fs::path building = root / ("game.tmp-" + std::to_string(::getpid()));
            fs::remove_all(building);
            std::fprintf(stderr, "making the benchmark game in %s (a minute or so)\n", dir.c_str());
            Make(building);
            // The old game is removed only after the new one is fully built, then the new one is
            // moved into its place.
            fs::remove_all(dir);
            fs::rename(building, dir);
        }
        GameDiscs g{dir / "files", dir / "iso" / "GAME.iso", dir / "raw" / "GAME.cue", {}};
        for (int i = 0; i < kMovieCount; ++i)
            g.movies.push_back(MovieName(i));
        // Byte order, so MOVIES/EXTRA/... entries sort before MOVIES/INTRO.VMD and SC001.VMD, and
        // list order differs from index order.
        std::sort(g.movies.begin(), g.movies.end());
        return g;
    }();
    return game;
}

} // namespace orvane::bench
