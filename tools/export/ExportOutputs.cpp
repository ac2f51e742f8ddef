// The table of orvane-export's outputs, in the order --help lists them.
#include "ExportOptions.h"
#include "ExportOutput.h"
#include "OptionReader.h"

namespace orvane {

// Each made in its own file.
std::unique_ptr<ExportOutput> MakeVideoOutput();
std::unique_ptr<ExportOutput> MakeSoundOutput();
std::unique_ptr<ExportOutput> MakePngOutput();
std::unique_ptr<ExportOutput> MakeGifOutput();
std::unique_ptr<ExportOutput> MakeStatsOutput();
std::unique_ptr<ExportOutput> MakeWebmOutput();
std::unique_ptr<ExportOutput> MakeWebpOutput();

// Peak memory in MiB per million picture pixels, measured with
// bench/export-memory.sh and rounded up. VP9 is the hungriest: libvpx holds
// about 48 bytes of token buffer a pixel and a dozen reference and work
// pictures, twice as large in 4:4:4 (lossless) as in 4:2:0.
namespace {
double VideoMemory(const ExportOptions&) {
    return 1.1;
}
double PngMemory(const ExportOptions&) {
    return 3.4;
}
double GifMemory(const ExportOptions&) {
    return 2.0;
}
double WebmMemory(const ExportOptions& o) {
    return o.webmLossless ? 106.0 : 84.0;
}
double WebpMemory(const ExportOptions&) {
    return 30.0;
}

// The options that tune one output.
Result<> ReadPngLevel(OptionReader& args, ExportOptions& o) {
    const auto level = args.Whole(0, 9, "needs a number from 0 to 9");
    if (!level)
        return level.Error();
    o.pngLevel = static_cast<int>(*level);
    return {};
}
Result<> ReadWebmQuality(OptionReader& args, ExportOptions& o) {
    const auto quality = args.Whole(0, 63, "needs a number from 0 to 63");
    if (!quality)
        return quality.Error();
    o.webmQuality = static_cast<int>(*quality);
    return {};
}
Result<> ReadWebmLossless(OptionReader&, ExportOptions& o) {
    o.webmLossless = true;
    return {};
}

} // namespace

const std::vector<OutputKind>& ExportOutputs() {
    static const std::vector<OutputKind> outputs = {
        {"--video",
         "FILE",
         ".rgb",
         "write the frames as raw RGB24",
         true,
         MakeVideoOutput,
         VideoMemory,
         {}},
        {"--audio",
         "FILE",
         ".wav",
         "write the sound as a PCM WAV file",
         true,
         MakeSoundOutput,
         nullptr,
         {}},
        {"--png",
         "DIR",
         "",
         "write each frame as DIR/frame_NNNNN.png (8-bit palette)",
         true,
         MakePngOutput,
         PngMemory,
         {{"--png-level",
           "  --png-level N   PNG compression: 0 none, 1 fastest (default) ... 9 smallest\n", false,
           ReadPngLevel}}},
        {"--gif",
         "FILE",
         ".gif",
         "write the frames as an animated GIF",
         true,
         MakeGifOutput,
         GifMemory,
         {}},
        {"--stats",
         "FILE",
         ".jsonl",
         "write one JSON object per frame describing its parts",
         false,
         MakeStatsOutput,
         nullptr,
         {}},
        {"--webm",
         "FILE",
         ".webm",
         "write a WebM video: the frames as VP9, the sound as Opus",
         true,
         MakeWebmOutput,
         WebmMemory,
         {{"--quality",
           "  --quality Q     WebM picture quality, 0 (best, largest) to 63 (default 24)\n", true,
           ReadWebmQuality},
          {"--lossless",
           "  --lossless      WebM pictures in VP9's lossless mode: decoding gives back\n"
           "                  every pixel exactly (4:4:4 red, green, blue planes)\n",
           true, ReadWebmLossless}}},
        {"--webp",
         "FILE",
         ".webp",
         "write the frames as an animated, lossless WebP",
         true,
         MakeWebpOutput,
         WebpMemory,
         {}},
    };
    return outputs;
}

} // namespace orvane
