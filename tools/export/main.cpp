// orvane-export: decodes movies with the player's own decoder, without a
// window or a sound device, and writes what it decodes: the Movie Information
// text, the format as JSON, and the outputs of its table (ExportOutput.h).
#include "Batch.h"
#include "ExitCleanly.h"
#include "ExportOptions.h"
#include "ExportOutput.h"
#include "MovieTable.h"
#include "Progress.h"
#include "ShownText.h"

#include "audio/SampleDecoder.h"
#include "images/MovieSources.h"

#include <iostream>
#include <unistd.h>

#ifndef ORVANE_VERSION
#define ORVANE_VERSION "unknown"
#endif

namespace {

int UsageError(const std::string& why) {
    std::cerr << "orvane-export: " << orvane::ShownText(why)
              << "\nTry 'orvane-export --help' for more information.\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    using namespace orvane;
    ExitCleanlyOnSignals();
    images::InstallImageReader();
    std::ios::sync_with_stdio(false);
    const auto options = ParseExportOptions(argc, argv);
    if (!options)
        return UsageError(options.Error().Message());
    if (options->help) {
        std::cout << ExportUsage();
        return 0;
    }
    if (options->version) {
        std::cout << "orvane-export " ORVANE_VERSION "\n";
        return 0;
    }
    if (const auto flag = options->StandardOutputFlag()) {
        if (IsBatch(*options))
            return UsageError(std::string(*flag) + " - writes one movie; a batch needs a folder");
        for (const OutputKind& kind : ExportOutputs()) {
            if (kind.flag == *flag && kind.binary && isatty(STDOUT_FILENO) == 1)
                return UsageError(std::string(*flag) +
                                  " - would write binary data to the terminal; send it to a file "
                                  "or a pipe");
        }
    }
    Progress progress(isatty(STDERR_FILENO) == 1);
    if (options->list)
        return RunList(*options, progress);
    return RunExport(*options, progress);
}
