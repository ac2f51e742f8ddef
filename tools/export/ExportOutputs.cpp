// The table of orvane-export's outputs, in the order --help lists them.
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

const std::vector<OutputKind>& ExportOutputs() {
    static const std::vector<OutputKind> outputs = {
        {"--video", "FILE", ".rgb", "write the frames as raw RGB24", true, MakeVideoOutput},
        {"--audio", "FILE", ".wav", "write the sound as a PCM WAV file", true, MakeSoundOutput},
        {"--png", "DIR", "", "write each frame as DIR/frame_NNNNN.png (8-bit palette)", true,
         MakePngOutput},
        {"--gif", "FILE", ".gif", "write the frames as an animated GIF", true, MakeGifOutput},
        {"--stats", "FILE", ".jsonl", "write one JSON object per frame describing its parts", false,
         MakeStatsOutput},
        {"--webm", "FILE", ".webm", "write a WebM video: the frames as VP9, the sound as Opus",
         true, MakeWebmOutput},
        {"--webp", "FILE", ".webp", "write the frames as an animated, lossless WebP", true,
         MakeWebpOutput},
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
