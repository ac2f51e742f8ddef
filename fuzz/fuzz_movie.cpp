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
#include <sys/types.h>
#include <unistd.h>

namespace {

// The movie object opens a path, so every input goes into one file per
// process, made and unlinked at start-up (libFuzzer may end the process
// without running exit handlers) and reached through /proc/self/fd.
int movieFd = -1;
std::string moviePath;

void OpenMovieFile() {
    std::filesystem::path dir = "/dev/shm";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        dir = std::filesystem::temp_directory_path();
    std::string name = (dir / "orvane-fuzz-movie-XXXXXX").string();
    movieFd = mkstemp(name.data());
    if (movieFd < 0) {
        std::perror("fuzz_movie: cannot make a temporary file");
        std::abort();
    }
    unlink(name.c_str());
    moviePath = "/proc/self/fd/" + std::to_string(movieFd);
}

void WriteMovie(const std::uint8_t* data, std::size_t size) {
    if (ftruncate(movieFd, 0) != 0)
        std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pwrite(movieFd, data + done, size - done, static_cast<off_t>(done));
        if (n <= 0)
            std::abort();
        done += static_cast<std::size_t>(n);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    OpenMovieFile();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WriteMovie(data, size);

    orvane::TVMD movie(moviePath);
    volatile std::uint8_t sink = 0;
    orvane::DecodeListener listener;
    listener.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes, const std::uint8_t* slice) {
        // The slice must be a whole slot of the ring; reading it all lets the
        // address sanitizer check every byte the sound device would play.
        const std::span<const std::uint8_t> ring = movie.GetAudioRing();
        if (slot < 0 || slot >= movie.GetSliceCount() || bytes < 0 || slice < ring.data() ||
            static_cast<std::size_t>(slice - ring.data()) + static_cast<std::size_t>(bytes) >
                ring.size()) {
            std::abort();
        }
        std::uint8_t x = 0;
        for (std::int32_t i = 0; i < bytes; ++i)
            x = static_cast<std::uint8_t>(x ^ slice[i]);
        sink = static_cast<std::uint8_t>(sink ^ x);
    };
    try {
        if (!movie.LoadHeader()) {
            if (movie.LoadError().empty())
                std::abort(); // a refusal always says why
            return 0;
        }
        for (std::int32_t n = 0; n < movie.GetFrameCount(); ++n)
            movie.DecodeFrame(n, listener);
    } catch (const orvane::MovieIOError&) {
    } catch (const orvane::MovieOutOfMemory&) {
    }
    return 0;
}
