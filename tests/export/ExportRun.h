// Runs orvane-export as a user does, and reads back what it wrote with the
// standard PNG and GIF decoders.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace orvane::testing {

struct RunResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// `args` is appended to the command line as it is (quote paths yourself).
RunResult RunExporter(const std::string& args);
// Any shell command line; its standard error is kept apart.
RunResult RunCommand(const std::string& command);
// The exporter's program, for command lines of RunCommand.
const char* ExporterProgram();

using Rgb = std::vector<std::uint8_t>;

struct DecodedPng {
    int width = 0;
    int height = 0;
    int colourType = -1;
    Rgb rgb;
};
DecodedPng ReadPng(const std::string& path);

struct GifFrame {
    int left = 0, top = 0, width = 0, height = 0;
    bool localColours = false;
    int delay = -1; // hundredths of a second
    Rgb canvas;     // the whole picture after this frame, RGB24
};
struct DecodedGif {
    bool ok = false;
    int width = 0;
    int height = 0;
    bool loops = false;
    std::vector<GifFrame> frames;
};
DecodedGif ReadGif(const std::string& path);

// Frame n of a raw RGB24 stream of frames of `frameBytes`.
Rgb FrameOf(const std::string& rgbStream, std::size_t frameBytes, std::size_t n);

} // namespace orvane::testing
