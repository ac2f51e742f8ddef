// A whole movie decoded as the player decodes it: open, LoadHeader, then
// DecodeFrame for every frame with a sound hook that reads each slice. The
// movie is 640x320 with stereo 16-bit sound; the rate is frames per second
// (and file bytes per second).
#include "BenchInputs.h"
#include "audio/SampleDecoder.h"
#include "container/TVMD.h"

#include <benchmark/benchmark.h>

namespace {

using namespace orvane;

void BM_DecodeMovie(benchmark::State& state) {
    InitAudioTables();
    const std::string& path = bench::MoviePath();
    std::int64_t frames = 0;
    std::uint32_t heard = 0;
    for (auto _ : state) {
        TVMD movie(path);
        movie.OnAudioSlice = [&](std::int32_t, std::int32_t bytes, std::uint8_t* data) {
            heard += data[0] + data[bytes - 1];
        };
        if (!movie.LoadHeader()) {
            state.SkipWithError(movie.LoadError().c_str());
            return;
        }
        for (std::int32_t n = 0; n < movie.GetFrameCount(); ++n)
            movie.DecodeFrame(n);
        if (!movie.DecodeIssue().empty()) {
            state.SkipWithError(movie.DecodeIssue().c_str());
            return;
        }
        frames += movie.GetFrameCount();
        benchmark::DoNotOptimize(movie.FrameBuffer.data());
    }
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(frames);
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bench::MovieFileSize()));
    state.SetLabel("items/s = frames/s");
}
BENCHMARK(BM_DecodeMovie);

} // namespace
