// orvane-mkdemo OUT.vmd: writes the demo movie. The output is the same on every run.
#include "DemoMovie.h"
#include "WriteFile.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane-mkdemo OUT.vmd\n");
        return 2;
    }
    const std::string reason = orvane::testing::WriteFile(argv[1], orvane::mkdemo::BuildDemo());
    if (!reason.empty()) {
        std::fprintf(stderr, "orvane-mkdemo: %s: %s\n", argv[1], reason.c_str());
        return 1;
    }
    return 0;
}
