// The LZ unpacker on a 640x320 picture, packed in both modes, next to its
// peers on the same raw bytes: memcpy (the limit), LZ4 and zlib. Every rate
// is output bytes per second; "ratio" is raw size / packed size.
#include "BenchInputs.h"
#include "PackLZ.h"
#include "video/UnpackLZ.h"

#include <benchmark/benchmark.h>
#include <lz4.h>
#include <lz4hc.h>
#include <zlib.h>

#include <cstring>
#include <stdexcept>
#include <vector>

namespace {

using orvane::testing::Bytes;
using orvane::testing::LZMode;

const Bytes& Raw() {
    static const Bytes raw = orvane::bench::ScenePicture(0).pixels;
    return raw;
}

void Report(benchmark::State& state, std::size_t packedSize) {
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(Raw().size()));
    state.counters["ratio"] = static_cast<double>(Raw().size()) / static_cast<double>(packedSize);
}

void BM_UnpackLZ(benchmark::State& state) {
    const LZMode mode = state.range(0) == 0 ? LZMode::Plain : LZMode::Extended;
    const Bytes packed = orvane::testing::PackLZ(Raw(), mode);
    // Room for the longest match past the end, as the unpack buffer has.
    std::vector<std::uint8_t> out(Raw().size() + 512);
    if (orvane::UnpackLZ(packed, out) != Raw().size() ||
        std::memcmp(out.data(), Raw().data(), Raw().size()) != 0) {
        state.SkipWithError("the packed picture does not unpack to the picture");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(orvane::UnpackLZ(packed, out));
        benchmark::ClobberMemory();
    }
    Report(state, packed.size());
}
BENCHMARK(BM_UnpackLZ)->Arg(0)->Arg(1)->ArgName("extended");

void BM_Memcpy(benchmark::State& state) {
    std::vector<std::uint8_t> out(Raw().size());
    for (auto _ : state) {
        std::memcpy(out.data(), Raw().data(), Raw().size());
        benchmark::ClobberMemory();
    }
    Report(state, Raw().size());
}
BENCHMARK(BM_Memcpy);

void BM_LZ4Decompress(benchmark::State& state) {
    const int level = static_cast<int>(state.range(0));
    const int rawSize = static_cast<int>(Raw().size());
    std::vector<char> packed(static_cast<std::size_t>(LZ4_compressBound(rawSize)));
    const char* raw = reinterpret_cast<const char*>(Raw().data());
    const int packedSize =
        level == 0
            ? LZ4_compress_default(raw, packed.data(), rawSize, static_cast<int>(packed.size()))
            : LZ4_compress_HC(raw, packed.data(), rawSize, static_cast<int>(packed.size()), level);
    std::vector<char> out(Raw().size());
    if (packedSize <= 0 ||
        LZ4_decompress_safe(packed.data(), out.data(), packedSize, rawSize) != rawSize) {
        state.SkipWithError("LZ4 round trip failed");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            LZ4_decompress_safe(packed.data(), out.data(), packedSize, rawSize));
        benchmark::ClobberMemory();
    }
    Report(state, static_cast<std::size_t>(packedSize));
}
// Level 0: the fast coder; 9: the high-compression coder, which searches about
// as hard as our packer.
BENCHMARK(BM_LZ4Decompress)->Arg(0)->Arg(9)->ArgName("hc_level");

void BM_ZlibInflate(benchmark::State& state) {
    uLongf packedSize = compressBound(static_cast<uLong>(Raw().size()));
    std::vector<Bytef> packed(packedSize);
    if (compress2(packed.data(), &packedSize, Raw().data(), static_cast<uLong>(Raw().size()),
                  Z_DEFAULT_COMPRESSION) != Z_OK) {
        state.SkipWithError("zlib compression failed");
        return;
    }
    std::vector<Bytef> out(Raw().size());
    for (auto _ : state) {
        uLongf outSize = static_cast<uLongf>(out.size());
        benchmark::DoNotOptimize(uncompress(out.data(), &outSize, packed.data(), packedSize));
        benchmark::ClobberMemory();
    }
    Report(state, packedSize);
}
BENCHMARK(BM_ZlibInflate);

} // namespace
