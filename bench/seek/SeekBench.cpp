// Random access on long movies: the background pass that builds a movie's
// snapshots (its CPU time on one core and the memory the snapshots take), a
// thousand seeks to random frames, and a thousand steps back (median and
// worst of each, reported as counters in milliseconds). Two generated movies
// with 16-bit stereo sound at 22050 Hz: 640x320 for 30 minutes at 15 frames a
// second, and 320x200 for 2 hours at 9 (a movie holds at most 65535 frames,
// so 2 hours cannot go above 9 frames a second).
#include "StudyMovie.h"
#include "TempFile.h"

#include "audio/SampleDecoder.h"
#include "seek/RandomAccess.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <time.h>

namespace orvane {
namespace {

using Clock = std::chrono::steady_clock;

struct LongMovie {
    std::unique_ptr<testing::TempFile> file;
    std::unique_ptr<TVMD> movie;
    std::shared_ptr<SnapshotIndex> index;
};

// The movie `minutes` long at width x height and `fps`, written once per process.
LongMovie& Movie(std::uint16_t width, std::uint16_t height, int minutes, int fps) {
    static std::map<int, LongMovie> movies;
    LongMovie& m = movies[minutes];
    if (m.movie)
        return m;
    testing::StudyMovieSpec spec;
    spec.frames = minutes * 60 * fps;
    spec.width = width;
    spec.height = height;
    spec.sound = testing::SoundLayout::Stereo16;
    spec.sliceSize = static_cast<std::uint16_t>(22050 / fps); // one slice a frame
    spec.sliceCount = 8;
    spec.varied = false;
    spec.ballSize = 48;
    spec.distinctSlices = 32;
    m.file = std::make_unique<testing::TempFile>(testing::BuildStudyMovie(spec), "long.vmd");
    m.movie = std::make_unique<TVMD>(m.file->path());
    if (!m.movie->LoadHeader())
        std::abort();
    return m;
}

double ThreadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void ReportTimes(benchmark::State& state, const char* name, std::vector<double> ms) {
    std::sort(ms.begin(), ms.end());
    state.counters[std::string(name) + "_median_ms"] = ms[ms.size() / 2];
    state.counters[std::string(name) + "_worst_ms"] = ms.back();
}

void RandomAccess(benchmark::State& state, std::uint16_t width, std::uint16_t height, int minutes,
                  int fps) {
    LongMovie& m = Movie(width, height, minutes, fps);
    for (auto _ : state) {
        // The background pass, on this thread alone.
        m.index = std::make_shared<SnapshotIndex>(*m.movie);
        std::atomic<bool> stop{false};
        const double cpu0 = ThreadCpuSeconds();
        const auto wall0 = Clock::now();
        const bool complete = BuildSnapshots(m.file->path(), *m.index, stop);
        state.counters["pass_cpu_s"] = ThreadCpuSeconds() - cpu0;
        state.counters["pass_wall_s"] = std::chrono::duration<double>(Clock::now() - wall0).count();
        state.counters["snapshot_MiB"] =
            static_cast<double>(m.index->StoredBytes()) / (1024.0 * 1024.0);
        state.counters["interval_frames"] = m.index->Interval();
        if (!complete)
            state.SkipWithError("the background pass did not complete");

        // The device's side of a seek: the slots handed over are queued.
        std::size_t handed = 0;
        DecodeListener listener;
        listener.OnAudioSlice = [&](std::int32_t, std::int32_t bytes, const std::uint8_t*) {
            handed += static_cast<std::size_t>(bytes);
        };
        std::mt19937 random(1234);
        std::uniform_int_distribution<std::int32_t> anyFrame(1, m.movie->GetFrameCount() - 1);
        // Wall time, and this thread's CPU time (what the seek costs when the
        // shared machine's other work takes the core away meanwhile).
        std::vector<double> seeks, seeksCpu, backs, backsCpu;
        auto timed = [&](std::int32_t n, std::vector<double>& wall, std::vector<double>& cpu) {
            const double c0 = ThreadCpuSeconds();
            const auto t0 = Clock::now();
            SeekTo(*m.movie, m.index.get(), n, listener);
            wall.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            cpu.push_back((ThreadCpuSeconds() - c0) * 1000.0);
        };
        for (int i = 0; i < 1000; ++i) {
            const std::int32_t n = anyFrame(random);
            timed(n, seeks, seeksCpu);
            timed(n - 1, backs, backsCpu); // a step back from n
        }
        benchmark::DoNotOptimize(handed);
        ReportTimes(state, "seek", seeks);
        ReportTimes(state, "seek_cpu", seeksCpu);
        ReportTimes(state, "step_back", backs);
        ReportTimes(state, "step_back_cpu", backsCpu);
    }
}

BENCHMARK_CAPTURE(RandomAccess, 640x320_30min_15fps, 640, 320, 30, 15)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(RandomAccess, 320x200_2h_9fps, 320, 200, 120, 9)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

} // namespace
} // namespace orvane
