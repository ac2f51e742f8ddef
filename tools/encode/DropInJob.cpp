#include "DropInJob.h"

#include "BurnSubtitles.h"
#include "DropIn.h"

#include <cstdio>
#include <stdexcept>

namespace orvane::encode {

DropInResult MakeSubtitledDropIn(const EncodeOptions& o) {
    auto loaded = subtitles::SubtitleTrack::Load(o.subtitles);
    if (!loaded.track) {
        throw std::runtime_error(loaded.error);
    }
    std::string error;
    auto scan = testing::OriginalMovie::Open(o.like, error);
    auto original = scan ? testing::OriginalMovie::Open(o.like, error) : nullptr;
    if (!original) {
        throw std::runtime_error(error);
    }
    SubtitleBurner burner(*loaded.track, original->Width(), original->Height(), original->Rate());
    if (!burner.Scan(*scan, error)) {
        throw std::runtime_error(error);
    }
    testing::DropInStats stats;
    DropInResult result;
    result.file = testing::MakeDropIn(
        *original,
        [&](std::size_t n, testing::Picture& p, testing::Palette& pal) {
            return burner.Change(n, p, pal);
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
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* mem = open_memstream(&text, &size);
    if (mem) {
        burner.Report(mem);
        std::fclose(mem);
        result.report += std::string(text, size);
        std::free(text);
    }
    return result;
}

} // namespace orvane::encode
