// A whole movie decoded as the player decodes it: open, LoadHeader, then
// DecodeFrame for every frame with a sound hook that reads each slice. The
// movie is 640x320 with stereo 16-bit sound; the rate is frames per second
// (and file bytes per second).
#include "BenchInputs.h"
#include "HostileMovies.h"
#include "MovieBuilder.h"
#include "OutputFile.h"
#include "audio/SampleDecoder.h"
#include "container/TVMD.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using namespace orvane;

void BM_DecodeMovie(benchmark::State& state) {
    const std::string& path = bench::MoviePath();
    std::int64_t frames = 0;
    std::uint32_t heard = 0;
    for (auto _ : state) {
        TVMD movie(path);
        DecodeListener listener;
        listener.OnAudioSlice = [&](std::int32_t, std::int32_t bytes, const std::uint8_t* data) {
            heard += data[0] + data[bytes - 1];
        };
        if (!movie.LoadHeader()) {
            state.SkipWithError(movie.LoadError().c_str());
            return;
        }
        for (std::int32_t n = 0; n < movie.GetFrameCount(); ++n)
            movie.DecodeFrame(n, listener);
        if (!movie.DecodeIssue().empty()) {
            state.SkipWithError(movie.DecodeIssue().c_str());
            return;
        }
        frames += movie.GetFrameCount();
        benchmark::DoNotOptimize(movie.Picture().pixels.data());
    }
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bench::MovieFileSize()));
    state.SetLabel("items/s = frames/s");
}
BENCHMARK(BM_DecodeMovie);

} // namespace

// The bounded-work figures: one frame of a movie built to cost the most a
// frame can (HeavyFrameMovie), against one that fills the same 2048x2048
// picture with raw pixels, the cost of writing each pixel once.
namespace {

const std::string& HostilePath(const char* name, const orvane::testing::Bytes& bytes) {
    static std::map<std::string, std::string> paths;
    auto& path = paths[name];
    if (path.empty()) {
        path = (std::filesystem::temp_directory_path() /
                ("orvane-bench-" + std::to_string(::getpid()) + "-" + name))
                   .string();
        (void)orvane::WriteWholeFile(path, bytes);
        std::atexit([] {
            for (const auto& [key, p] : paths)
                std::filesystem::remove(p);
        });
    }
    return path;
}

void DecodeFrames(benchmark::State& state, const std::string& path) {
    TVMD movie(path);
    if (!movie.LoadHeader()) {
        state.SkipWithError(movie.LoadError().c_str());
        return;
    }
    std::int32_t n = 0;
    for (auto _ : state) {
        movie.DecodeFrame(n);
        n = (n + 1) % movie.GetFrameCount();
        benchmark::DoNotOptimize(movie.Picture().pixels.data());
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("items/s = frames/s");
}

void BM_HeavyFrame(benchmark::State& state) {
    DecodeFrames(state, HostilePath("heavy.vmd", bench::HeavyFrameMovie(4, 4u << 20)));
}
BENCHMARK(BM_HeavyFrame)->Unit(benchmark::kMillisecond);

void BM_RawFrameOfTheSameSize(benchmark::State& state) {
    testing::MovieBuilder b;
    b.SetSize(2048, 2048);
    testing::Bytes raw(1 + 2048u * 2048u, 9);
    raw[0] = 0x02;
    b.AddFrame({testing::VideoPart({0, 0, 2047, 2047}, raw)});
    DecodeFrames(state, HostilePath("raw.vmd", b.Build()));
}
BENCHMARK(BM_RawFrameOfTheSameSize)->Unit(benchmark::kMillisecond);

} // namespace
