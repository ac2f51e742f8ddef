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
    if (argc != 2) {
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
