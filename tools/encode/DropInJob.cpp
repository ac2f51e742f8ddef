#include "DropInJob.h"

#include "DropIn.h"

#include "subtitles/CueBurner.h"

#include <cstdio>
#include <stdexcept>

namespace orvane::encode {

DropInResult MakeSubtitledDropIn(const EncodeOptions& o) {
    auto loaded = subtitles::SubtitleTrack::Load(o.subtitles);
    if (!loaded.track) {
        throw std::runtime_error(loaded.error);
    }
    std::string error;
    auto scan = testing::OriginalFrames::Open(o.like, error);
    auto original = scan ? testing::OriginalFrames::Open(o.like, error) : nullptr;
    if (!original) {
        throw std::runtime_error(error);
    }
    const int w = original->Width(), h = original->Height();
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    subtitles::CueBurner burner(*loaded.track, w, h, original->Rate());
    for (std::size_t n = 0; n < scan->FrameCount(); ++n) {
        if (!scan->Next(error)) {
            throw std::runtime_error(error);
        }
        burner.Scan(n, std::span<const std::uint8_t>(scan->Pixels(), pixels));
    }
    testing::DropInStats stats;
    DropInResult result;
    result.file = testing::MakeDropIn(
        *original,
        [&](std::size_t n, testing::Picture& p, testing::Palette& palette) {
            return burner.Burn(n, p.pixels, palette);
        },
        stats, error);
    if (result.file.empty()) {
        throw std::runtime_error(error);
    }

    const auto before = static_cast<long long>(original->FileSize());
    const auto after = static_cast<long long>(result.file.size());
    char line[512];
    std::snprintf(
        line, sizeof line,
        "orvane-encode: %s: %lld bytes, %+lld (%+.2f %%) against %s; %zu frames of %dx%d, %zu "
        "with text (%zu video parts kept, %zu made, %zu with a palette); sound parts copied as "
        "they are\n",
        o.output.c_str(), after, after - before,
        before > 0 ? 100.0 * static_cast<double>(after - before) / static_cast<double>(before)
                   : 0.0,
        o.like.c_str(), stats.frames, original->Width(), original->Height(), stats.framesChanged,
        stats.videoPartsKept, stats.videoPartsMade, stats.paletteParts);
    result.report = line;
    if (burner.Runs().empty()) {
        result.report += "orvane-encode: no cue falls on a frame of the movie; it is unchanged\n";
    }
    for (const std::string& l : burner.Report()) {
        result.report += "orvane-encode: " + l + "\n";
    }
    return result;
}

} // namespace orvane::encode
