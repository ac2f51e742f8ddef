// orvane-export: decodes movies with the player's own decoder, without a
// window or a sound device, and writes what it decodes: the Movie Information
// text, the format as JSON, the frames as raw RGB24, palette PNG files or an
// animated GIF, per-frame statistics, the sound as a WAV file.
#include "Batch.h"
#include "ExportOptions.h"
#include "Progress.h"

#include "audio/SampleDecoder.h"

#include <iostream>
#include <unistd.h>

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    using namespace orvane;
    std::ios::sync_with_stdio(false);
    std::string error;
    const auto options = ParseExportOptions(argc, argv, error);
    if (!options) {
        std::cerr << "orvane-export: " << error << "\n" << kExportUsage;
        return 2;
    }
    if (options->help) {
        std::cout << kExportUsage;
        return 0;
    }
    if (options->version) {
        std::cout << "orvane-export " ORVANE_VERSION "\n";
        return 0;
    }
    if (options->videoPath == "-" && IsBatch(*options)) {
        std::cerr << "orvane-export: --video - writes one movie; a batch needs a folder\n"
                  << kExportUsage;
        return 2;
    }
    Progress progress(isatty(STDERR_FILENO) == 1);
    return RunExport(*options, progress);
}
