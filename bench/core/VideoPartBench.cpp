// DecodeVideoPart on a whole 640x320 key picture, every pixel coded, for each
// method, with the method data as it is and LZ-packed (extended mode). The
// rate is frame bytes drawn per second.
#include "BenchInputs.h"
#include "container/TVMD.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace {

using namespace orvane;

void BM_DecodeVideoPart(benchmark::State& state) {
    const auto method = static_cast<testing::VideoMethod>(state.range(0));
    const std::optional<testing::LZMode> packing =
        state.range(1) ? std::optional(testing::LZMode::Extended) : std::nullopt;
    const testing::Picture picture = bench::ScenePicture(0);
    const testing::Rect whole = testing::Rect::Whole(picture);
    const testing::Bytes data = testing::EncodeVideo(method, picture, whole, nullptr, packing);

    MovieFacts facts;
    facts.MovieWidth = bench::kWidth;
    facts.MovieHeight = bench::kHeight;
    TVMD movie("", facts); // no file: only the decoder's state is used
    const std::size_t unpackBytes = 3 * picture.pixels.size() + 512;
    const PartRect rect{0, 0, whole.Width(), whole.Height()};

    movie.DecodeSinglePart(rect, unpackBytes, data.data(), data.data() + data.size());
    if (!std::equal(picture.pixels.begin(), picture.pixels.end(), movie.Picture().pixels.data())) {
        state.SkipWithError("the part does not decode to the picture");
        return;
    }
    for (auto _ : state) {
        movie.DecodeSinglePart(rect, unpackBytes, data.data(), data.data() + data.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(picture.pixels.size()));
    state.counters["data_bytes"] = static_cast<double>(data.size());
}
BENCHMARK(BM_DecodeVideoPart)->ArgsProduct({{1, 2, 3}, {0, 1}})->ArgNames({"method", "lz"});

} // namespace
