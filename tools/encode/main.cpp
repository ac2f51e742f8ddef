// orvane-encode: makes a movie from PNG pictures (or raw RGB24 frames) and a
// WAV file, for the player and for the games that play such movies.
#include "EncodeJob.h"
#include "EncodeOptions.h"
#include "ExitCleanly.h"
#include "ShownText.h"
#include "images/MovieSources.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

int UsageError(const std::string& why) {
    std::fprintf(stderr, "orvane-encode: %s\nTry 'orvane-encode --help' for more information.\n",
                 orvane::ShownText(why).c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace orvane::encode;
    orvane::ExitCleanlyOnSignals();
    orvane::images::InstallImageReader();
    const auto options = ParseEncodeOptions(argc, argv);
    if (!options)
        return UsageError(options.Error().Message());
    if (options->help) {
        std::fputs(kEncodeUsage, stdout);
        return 0;
    }
    if (options->version) {
        std::printf("orvane-encode %s\n", ORVANE_VERSION);
        return 0;
    }
    if (options->output == "-" && ::isatty(STDOUT_FILENO) == 1)
        return UsageError(
            "-o - would write binary data to the terminal; send it to a file or a pipe");
    return RunEncode(*options, stderr);
}
