// Whole movies: the bytes become a movie file, which is opened and decoded
// frame by frame as the player does, every audio slice handed over read to
// its last byte. A read error or a failed allocation is a legitimate end.
#include "audio/SampleDecoder.h"
#include "container/MovieErrors.h"
#include "container/TVMD.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

// One file per process, rewritten for every input and removed at exit.
const std::string& MoviePath() {
    static const std::string path = [] {
        std::filesystem::path dir = "/dev/shm";
        std::error_code ec;
        if (!std::filesystem::is_directory(dir, ec)) dir = std::filesystem::temp_directory_path();
        std::string p = (dir / ("orvane-fuzz-movie-" + std::to_string(getpid()) + ".vmd")).string();
        return p;
    }();
    return path;
}

void RemoveMovie() { std::remove(MoviePath().c_str()); }

bool WriteMovie(const std::uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(MoviePath().c_str(), "wb");
    if (f == nullptr) return false;
    const bool ok = (size == 0 || std::fwrite(data, 1, size, f) == size);
    return std::fclose(f) == 0 && ok;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orvane::InitAudioTables();
    std::atexit(RemoveMovie);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!WriteMovie(data, size)) std::abort();

    orvane::TVMD movie(MoviePath());
    volatile std::uint8_t sink = 0;
    movie.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes, std::uint8_t* slice) {
        // The slice must be a whole slot of the ring; reading it all lets the
        // address sanitizer check every byte the sound device would play.
        const std::uint8_t* ring = movie.AudioRing.data();
        if (slot < 0 || slot >= movie.GetSliceCount() || bytes < 0 || slice < ring ||
            static_cast<std::size_t>(slice - ring) + static_cast<std::size_t>(bytes) >
                movie.AudioRing.size()) {
            std::abort();
        }
        std::uint8_t x = 0;
        for (std::int32_t i = 0; i < bytes; ++i) x = static_cast<std::uint8_t>(x ^ slice[i]);
        sink = static_cast<std::uint8_t>(sink ^ x);
    };
    try {
        if (!movie.LoadHeader()) {
            if (movie.LoadError().empty()) std::abort(); // a refusal always says why
            return 0;
        }
        for (std::int32_t n = 0; n < movie.GetFrameCount(); ++n) movie.DecodeFrame(n);
    } catch (const orvane::MovieIOError&) {
    } catch (const orvane::MovieOutOfMemory&) {
    }
    return 0;
}
