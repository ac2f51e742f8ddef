// A whole game's cutscenes (GameDiscs.h: 200 movies, about 650 MB), loose in
// a folder, in an ISO 9660 image and in a raw MODE1/2352 image:
//
// - ListGame: finding every movie (FindMovies), as the library window and
//   orvane-export --list do. Goal: at most 300 ms.
// - Thumbnails: the first screenful (24, in the list's order) and all 200 at
//   128 pixels with MakeThumbnail on 2 threads, as the library makes them in
//   the background. Goals: at most 1 s and 10 s.
// - Play: one movie opened and played through (every frame decoded, every
//   sound slice read) inside an image, against the same movie loose; Seek:
//   SeekTo random frames of it, each movie's snapshots built first. Loose and
//   image alternate in every iteration, so that the machine's other work
//   falls on both; the time reported is the image's, and image_vs_loose is
//   the ratio of the sums. Goal: within 10 %. The folder's rows play the loose
//   movie against itself: the noise of the measure.
//
// An image this build cannot read yet is skipped, saying why. The game is
// made on the first run (see GameDiscs.h) and read from the page cache after:
// these are warm figures.
#include "GameDiscs.h"

#include "Thumbnail.h"
#include "audio/SampleDecoder.h"
#include "container/TVMD.h"
#include "images/MovieSources.h"
#include "seek/RandomAccess.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <mutex>
#include <random>
#include <thread>

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;
using bench::GameDiscs;

enum class Source { Folder, Iso, Raw };

std::string Where(const GameDiscs& game, Source source);

// The game, or nothing (the benchmark skipped, saying why) when it cannot be
// made or this build does not read the image `source` names.
const GameDiscs* Game(benchmark::State& state, Source source) {
    const GameDiscs* game = nullptr;
    try {
        game = &bench::BenchGame();
    } catch (const std::exception& e) {
        state.SkipWithError((std::string("the game cannot be made: ") + e.what()).c_str());
        return nullptr;
    }
    if (source != Source::Folder &&
        images::KindOfSource(Where(*game, source)) != images::SourceKind::Image) {
        state.SkipWithError(
            (Where(*game, source) + ": this build does not read disc images (no image reader)")
                .c_str());
        return nullptr;
    }
    return game;
}

std::string Where(const GameDiscs& game, Source source) {
    switch (source) {
    case Source::Folder:
        return game.folder.string();
    case Source::Iso:
        return game.iso.string();
    case Source::Raw:
        return game.cue.string();
    }
    return {};
}

// How every program names a movie of the game: a path, or "IMAGE:/PATH".
std::string MovieIn(const GameDiscs& game, Source source, const std::string& inner) {
    if (source == Source::Folder)
        return (game.folder / inner).string();
    return Where(game, source) + ":/" + inner;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

void ListGame(benchmark::State& state, Source source) {
    const GameDiscs* game = Game(state, source);
    if (!game)
        return;
    const std::string where = Where(*game, source);
    std::size_t found = 0;
    for (auto _ : state) {
        const auto list = images::FindMovies(where);
        if (!list) {
            state.SkipWithError(("cannot list the game: " + list.Error().Message()).c_str());
            break;
        }
        found = list->movies.size();
    }
    state.counters["movies"] = static_cast<double>(found);
    if (found != 0 && found != game->movies.size())
        state.SkipWithError(("found " + std::to_string(found) + " movies, not " +
                             std::to_string(game->movies.size()))
                                .c_str());
}

void Thumbnails(benchmark::State& state, Source source, std::size_t count) {
    const GameDiscs* game = Game(state, source);
    if (!game)
        return;
    const auto list = images::FindMovies(Where(*game, source));
    if (!list) {
        state.SkipWithError(("cannot list the game: " + list.Error().Message()).c_str());
        return;
    }
    std::vector<std::string> names;
    for (const images::FoundMovie& movie : list->movies)
        if (names.size() < count)
            names.push_back(movie.name);
    std::string failure;
    for (auto _ : state) {
        std::atomic<std::size_t> next{0};
        std::mutex failureMutex;
        auto work = [&] {
            for (std::size_t i; (i = next++) < names.size();) {
                const auto thumbnail = MakeThumbnail(names[i], 128);
                benchmark::DoNotOptimize(thumbnail);
                if (!thumbnail) {
                    const std::lock_guard<std::mutex> lock(failureMutex);
                    failure = names[i] + ": " + thumbnail.Error().Message();
                }
            }
        };
        std::thread other(work);
        work();
        other.join();
    }
    state.counters["thumbnails"] = static_cast<double>(names.size());
    if (!failure.empty())
        state.SkipWithError(("no thumbnail for " + failure).c_str());
}

// Opens `name` and plays it through; false (with the reason) when it cannot.
bool PlayThrough(const std::string& name, std::string& error) {
    TVMD movie(name);
    if (!movie.LoadHeader()) {
        error = name + ": " + movie.LoadError();
        return false;
    }
    std::uint32_t heard = 0;
    DecodeListener listener;
    listener.OnAudioSlice = [&](std::int32_t, std::int32_t bytes, const std::uint8_t* data) {
        heard += data[0] + data[bytes - 1];
    };
    for (std::int32_t n = 0; n < movie.GetFrameCount(); ++n)
        movie.DecodeFrame(n, listener);
    benchmark::DoNotOptimize(heard);
    if (!movie.DecodeIssue().empty()) {
        error = name + ": " + movie.DecodeIssue();
        return false;
    }
    return true;
}

void ReportAgainstLoose(benchmark::State& state, double loose, double image) {
    const double n = static_cast<double>(state.iterations());
    state.counters["loose_ms"] = loose / n * 1000.0;
    state.counters["image_ms"] = image / n * 1000.0;
    state.counters["image_vs_loose"] = loose > 0 ? image / loose : 0.0;
}

void Play(benchmark::State& state, Source source) {
    const GameDiscs* game = Game(state, source);
    if (!game)
        return;
    const std::string loose = MovieIn(*game, Source::Folder, bench::kComparedMovie);
    const std::string inside = MovieIn(*game, source, bench::kComparedMovie);
    double looseSeconds = 0, imageSeconds = 0;
    bool looseFirst = true;
    std::string error;
    for (auto _ : state) {
        double times[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const bool isLoose = (turn == 0) == looseFirst;
            const auto t0 = Clock::now();
            if (!PlayThrough(isLoose ? loose : inside, error))
                break;
            times[isLoose ? 0 : 1] = Seconds(t0, Clock::now());
        }
        if (!error.empty()) {
            state.SkipWithError(error.c_str());
            break;
        }
        looseFirst = !looseFirst;
        looseSeconds += times[0];
        imageSeconds += times[1];
        state.SetIterationTime(times[1]);
    }
    if (error.empty())
        ReportAgainstLoose(state, looseSeconds, imageSeconds);
}

// A movie opened for random access, its snapshots built as the player's
// background pass builds them.
struct SeekableMovie {
    explicit SeekableMovie(const std::string& name) : movie(name) {
        if (!movie.LoadHeader()) {
            error = name + ": " + movie.LoadError();
            return;
        }
        index = std::make_unique<SnapshotIndex>(movie);
        const std::atomic<bool> stop{false};
        if (!BuildSnapshots(name, *index, stop))
            error = name + ": its snapshots cannot be built";
    }
    TVMD movie;
    std::unique_ptr<SnapshotIndex> index;
    std::string error;
};

void Seek(benchmark::State& state, Source source) {
    const GameDiscs* game = Game(state, source);
    if (!game)
        return;
    SeekableMovie loose(MovieIn(*game, Source::Folder, bench::kComparedMovie));
    SeekableMovie inside(MovieIn(*game, source, bench::kComparedMovie));
    for (const SeekableMovie* m : {&loose, &inside}) {
        if (!m->error.empty()) {
            state.SkipWithError(m->error.c_str());
            return;
        }
    }
    std::size_t handed = 0;
    DecodeListener listener;
    listener.OnAudioSlice = [&](std::int32_t, std::int32_t bytes, const std::uint8_t*) {
        handed += static_cast<std::size_t>(bytes);
    };
    std::mt19937 random(1234);
    std::uniform_int_distribution<std::int32_t> anyFrame(0, loose.movie.GetFrameCount() - 1);
    double looseSeconds = 0, imageSeconds = 0;
    bool looseFirst = true;
    for (auto _ : state) {
        const std::int32_t n = anyFrame(random);
        double times[2] = {};
        for (int turn = 0; turn < 2; ++turn) {
            const bool isLoose = (turn == 0) == looseFirst;
            SeekableMovie& m = isLoose ? loose : inside;
            const auto t0 = Clock::now();
            SeekTo(m.movie, m.index.get(), n, listener);
            times[isLoose ? 0 : 1] = Seconds(t0, Clock::now());
        }
        looseFirst = !looseFirst;
        looseSeconds += times[0];
        imageSeconds += times[1];
        state.SetIterationTime(times[1]);
    }
    benchmark::DoNotOptimize(handed);
    ReportAgainstLoose(state, looseSeconds, imageSeconds);
}

BENCHMARK_CAPTURE(ListGame, folder, Source::Folder)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListGame, iso, Source::Iso)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ListGame, raw, Source::Raw)->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Thumbnails, folder_first_24, Source::Folder, 24)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumbnails, iso_first_24, Source::Iso, 24)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumbnails, raw_first_24, Source::Raw, 24)
    ->Iterations(3)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumbnails, folder_all_200, Source::Folder, 200)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumbnails, iso_all_200, Source::Iso, 200)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Thumbnails, raw_all_200, Source::Raw, 200)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Play, loose_vs_loose, Source::Folder)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, iso_vs_loose, Source::Iso)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Play, raw_vs_loose, Source::Raw)->UseManualTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(Seek, loose_vs_loose, Source::Folder)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Seek, iso_vs_loose, Source::Iso)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(Seek, raw_vs_loose, Source::Raw)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace orvane

// The image reader goes in before any movie is opened, as in every program.
int main(int argc, char** argv) {
    orvane::images::InstallImageReader();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
