// orvane-mkdemo OUT.vmd: writes the demo movie. The output is the same on every run.
#include "DemoMovie.h"
#include "ExitCleanly.h"
#include "OutputFile.h"
#include "ShownText.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    using namespace orvane;
    ExitCleanlyOnSignals();
    const std::string first = argc > 1 ? argv[1] : "";
    if (argc == 2 && (first == "--help" || first == "-h")) {
        std::printf("usage: orvane-mkdemo OUT.vmd\n");
        return 0;
    }
    // An option is never taken for the name of the movie to write ("./-x" is).
    if (argc != 2 || (first.size() > 1 && first[0] == '-')) {
        std::fprintf(stderr, "usage: orvane-mkdemo OUT.vmd\n");
        return 2;
    }
    if (const Result<> writable = CheckWritable(argv[1]); !writable) {
        std::fprintf(stderr, "orvane-mkdemo: %s\n", ShownText(writable.Error().Message()).c_str());
        return 1;
    }
    if (const Result<> written = WriteWholeFile(argv[1], mkdemo::BuildDemo()); !written) {
        std::fprintf(stderr, "orvane-mkdemo: %s\n", ShownText(written.Error().Message()).c_str());
        return 1;
    }
    return 0;
}
