// The native side of the browser benchmark: decodes a whole movie through
// the browser build's C API (every frame and its sound, and with `pictures`
// its RGBA picture), as the page's worker does in WebAssembly, for at least
// SECONDS, and prints the frames per second.
//   orvane_web_native_rate MOVIE SECONDS [pictures]
#include "OrvaneWeb.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: orvane_web_native_rate MOVIE SECONDS [pictures]\n");
        return 2;
    }
    const double seconds = argc > 2 ? std::atof(argv[2]) : 2.0;
    const bool pictures = argc > 3 && std::string(argv[3]) == "pictures";
    WebMovie* m = ov_open(argv[1]);
    if (*ov_error(m) != '\0' || ov_frame_count(m) == 0) {
        std::fprintf(stderr, "orvane_web_native_rate: %s: %s\n", argv[1], ov_error(m));
        ov_close(m);
        return 1;
    }
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    long long frames = 0;
    double spent = 0;
    do {
        ov_seek(m, 0);
        if (pictures)
            ov_rgba(m);
        ++frames;
        while (ov_next(m) == 1) {
            if (pictures)
                ov_rgba(m);
            ov_sound_clear(m);
            ++frames;
        }
        spent = std::chrono::duration<double>(Clock::now() - start).count();
    } while (spent < seconds);
    std::printf("%.1f\n", static_cast<double>(frames) / spent);
    ov_close(m);
    return 0;
}
