// DecodeSamples on one slice of 2205 samples per channel (a tenth of a second
// at 22050 Hz), one and two channels. The rate is PCM bytes written per second.
#include "audio/SampleDecoder.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

void BM_DecodeSamples(benchmark::State& state) {
    const int channels = static_cast<int>(state.range(0));
    const std::int32_t count = 2205 * channels;
    // count code bytes after count bytes of room: the decoder writes 2 x count.
    std::vector<std::uint8_t> buffer(2 * static_cast<std::size_t>(count));
    std::uint32_t seed = 1;
    for (std::int32_t i = 0; i < count; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Mostly small steps, as in real sound, the sign at random.
        buffer[static_cast<std::size_t>(count + i)] =
            static_cast<std::uint8_t>((seed >> 24) & 0x9F);
    }
    std::int16_t left = 0;
    std::int16_t right = 0;
    for (auto _ : state) {
        // Decoding is in place, so after the first pass the codes are earlier
        // output; the decoder's work per byte does not depend on the values.
        orvane::DecodeSamples(buffer.data(), count, channels, left, right);
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(left + right);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 2 * count);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * count);
}
BENCHMARK(BM_DecodeSamples)->Arg(1)->Arg(2)->ArgName("channels");

} // namespace
