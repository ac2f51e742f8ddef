// Subtitles' speed.
//
// BurnIntoMovie: orvane-encode --like ORIGINAL --subtitles FILE as the tool
// runs it (reading the subtitles, the pass over the original, the new movie
// in memory) on a 320x200, 10-minute movie at 15 frames a second with mono
// 16-bit sound, with two minutes of cues (40 cues of 3 seconds, two lines
// each). `x_realtime` is the movie's length over the time taken.
//
// PlayerCue: laying out and drawing the cue of one frame for a 1920x1080
// picture, as the player's overlay asks for it, a new frame each time;
// `_steady` while one cue shows, `_changing` with another cue every frame.
//
// EdgeFirstFrame: the first frame of each file just inside the subtitle
// limits (tests/support/HostileSubtitles.h), laid out for a 2560x1600 picture
// (a 320x200 movie at --scale 8) by a new track, nothing cached: the worst
// frame a file within the limits can cost.
#include "DropInJob.h"
#include "HostileSubtitles.h"
#include "OutputFile.h"
#include "StudyMovie.h"
#include "TempFile.h"

#include "subtitles/SubtitleClock.h"
#include "subtitles/SubtitleTrack.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>

namespace {

using namespace orvane;

constexpr int kMinutes = 10;
constexpr int kFps = 15;

std::string Cues(int count, int everyMs, int lengthMs) {
    std::string srt;
    for (int i = 0; i < count; ++i) {
        const int start = 5000 + i * everyMs, end = start + lengthMs;
        auto time = [](int ms) {
            char t[32];
            std::snprintf(t, sizeof t, "%02d:%02d:%02d,%03d", ms / 3600000, ms / 60000 % 60,
                          ms / 1000 % 60, ms % 1000);
            return std::string(t);
        };
        srt += std::to_string(i + 1) + "\n" + time(start) + " --> " + time(end) + "\nLine " +
               std::to_string(i + 1) +
               ": the wizard speaks, Été, Лето\n<i>and the painting listens</i>\n\n";
    }
    return srt;
}

void BurnIntoMovie(benchmark::State& state) {
    testing::StudyMovieSpec spec;
    spec.frames = kMinutes * 60 * kFps;
    spec.width = 320;
    spec.height = 200;
    spec.sound = testing::SoundLayout::Mono16;
    spec.sliceSize = 22050 / kFps;
    spec.sliceCount = 6;
    spec.varied = false;
    spec.ballSize = 24;
    spec.distinctSlices = 16;
    const testing::TempFile movie(testing::BuildStudyMovie(spec), "LONG.VMD");
    const std::string srt = (movie.dir() / "cues.srt").string();
    std::ofstream(srt) << Cues(40, 15000, 3000);
    encode::EncodeOptions options;
    options.likePath = movie.path();
    options.subtitles = srt;
    options.output = (movie.dir() / "OUT.VMD").string();
    for (auto _ : state) {
        // The movie as orvane-encode --like writes it, to a temporary file
        // given its name at the end.
        OutputFile out;
        Result<> result = out.Open(options.output);
        if (result) {
            const auto written = encode::WriteDropInMovie(options, out);
            result = written ? out.Commit() : Result<>(written.Error());
        }
        if (!result) {
            state.SkipWithError(result.Error().Message().c_str());
            break;
        }
    }
    state.counters["x_realtime"] =
        benchmark::Counter(kMinutes * 60.0, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BurnIntoMovie)->Unit(benchmark::kMillisecond)->UseRealTime();

void PlayerCue(benchmark::State& state, bool changing) {
    auto loaded =
        subtitles::SubtitleTrack::FromText(changing ? Cues(2000, 67, 67) : Cues(1, 1000, 600000),
                                           subtitles::SubtitleFormat::SubRip, "bench");
    const FrameRate rate{15, 1};
    std::uint64_t frame = 5 * 15 + 1;
    for (auto _ : state) {
        const auto& layer = (*loaded)->Render(subtitles::FrameTimeMs(rate, frame++), 1920, 1080);
        benchmark::DoNotOptimize(layer.rgba.data());
        if (frame > 2000)
            frame = 5 * 15 + 1;
    }
}
BENCHMARK_CAPTURE(PlayerCue, steady, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PlayerCue, changing, true)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

void EdgeFirstFrame(benchmark::State& state, std::size_t index) {
    const auto edge = orvane::testing::EdgeSubtitles()[index];
    const auto format = edge.name.ends_with(".ass") ? orvane::subtitles::SubtitleFormat::Ass
                                                    : orvane::subtitles::SubtitleFormat::SubRip;
    for (auto _ : state) {
        state.PauseTiming(); // a new track: nothing cached
        auto loaded = orvane::subtitles::SubtitleTrack::FromText(edge.text, format, edge.name);
        state.ResumeTiming();
        benchmark::DoNotOptimize((*loaded)->Render(1000, 2560, 1600).rgba.data());
    }
}

const bool kEdgesRegistered = [] {
    const auto edges = orvane::testing::EdgeSubtitles();
    for (std::size_t i = 0; i < edges.size(); ++i)
        benchmark::RegisterBenchmark(("EdgeFirstFrame/" + edges[i].name).c_str(), EdgeFirstFrame, i)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    return true;
}();

} // namespace
