// The table of orvane-export's outputs, in the order --help lists them.
#include "ExportOptions.h"
#include "ExportOutput.h"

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
} // namespace

const std::vector<OutputKind>& ExportOutputs() {
    static const std::vector<OutputKind> outputs = {
        {"--video", "FILE", ".rgb", "write the frames as raw RGB24", true, MakeVideoOutput,
         VideoMemory},
        {"--audio", "FILE", ".wav", "write the sound as a PCM WAV file", true, MakeSoundOutput,
         nullptr},
        {"--png", "DIR", "", "write each frame as DIR/frame_NNNNN.png (8-bit palette)", true,
         MakePngOutput, PngMemory},
        {"--gif", "FILE", ".gif", "write the frames as an animated GIF", true, MakeGifOutput,
         GifMemory},
        {"--stats", "FILE", ".jsonl", "write one JSON object per frame describing its parts", false,
         MakeStatsOutput, nullptr},
        {"--webm", "FILE", ".webm", "write a WebM video: the frames as VP9, the sound as Opus",
         true, MakeWebmOutput, WebmMemory},
        {"--webp", "FILE", ".webp", "write the frames as an animated, lossless WebP", true,
         MakeWebpOutput, WebpMemory},
    };
    return outputs;
}

bool WritesPictures(const OutputKind& kind) {
    for (std::string_view flag : {"--video", "--png", "--gif", "--webm", "--webp"})
        if (kind.flag == flag)
            return true;
    return false;
}

} // namespace orvane
