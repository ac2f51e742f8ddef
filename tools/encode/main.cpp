// orvane-encode: makes a movie from PNG pictures (or raw RGB24 frames) and a
// WAV file, for the player and for the games that play such movies.
#include "EncodeJob.h"
#include "EncodeOptions.h"
#include "ExitCleanly.h"
#include "ShownText.h"

#include <cstdio>

int main(int argc, char** argv) {
    using namespace orvane::encode;
    orvane::ExitCleanlyOnSignals();
    const auto options = ParseEncodeOptions(argc, argv);
    if (!options) {
        std::fprintf(stderr,
                     "orvane-encode: %s\nTry 'orvane-encode --help' for more information.\n",
                     orvane::ShownText(options.Error().Message()).c_str());
        return 2;
    }
    if (options->help) {
        std::fputs(kEncodeUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::printf("orvane-encode %s\n", ORVANE_VERSION);
        return 0;
    }
    return RunEncode(*options, stderr);
}
