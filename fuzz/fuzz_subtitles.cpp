// A subtitle file's bytes: the first byte's bit 0 picks SubRip (0) or ASS
// (1); its bit 1 stops a SubRip input after the parser, which then runs many
// times faster than libass starts; the rest is the file. The SubRip parser gives cues or one bad
// line with its reason; the track loader gives a track or a reason naming the file; a track that
// loads is refused with a reason or stays within its limits, and then shows each of its first cues
// while they last and renders them into a small picture, inside it.
#include "subtitles/SubRip.h"
#include "subtitles/SubtitleTrack.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace orvane::subtitles;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    const bool ass = (data[0] & 1) != 0;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (!ass) {
        const auto parsed = ParseSubRip(text);
        if (!parsed && parsed.Error().Message().rfind("line ", 0) != 0)
            std::abort();
        if (parsed)
            for (const SubRipCue& cue : *parsed)
                if (cue.line < 1 || cue.text.find('\n') != std::string::npos)
                    std::abort();
        if ((data[0] & 2) != 0)
            return 0;
    }
    auto loaded =
        SubtitleTrack::FromText(text, ass ? SubtitleFormat::Ass : SubtitleFormat::SubRip, "in");
    if (!loaded) {
        if (loaded.Error().Message().rfind("in: ", 0) != 0)
            std::abort();
        return 0;
    }
    SubtitleTrack& track = **loaded;
    constexpr int kWidth = 64, kHeight = 36;
    // Text past the limits is refused before it is rendered, as every
    // program does; the reason names the file.
    if (const auto within = track.CheckLimits(kWidth, kHeight); !within) {
        const std::string& why = within.Error().Message();
        if (why.rfind("in: ", 0) != 0 || why.find('\n') != std::string::npos)
            std::abort();
        return 0;
    }
    for (std::size_t i = 0; i < track.EventCount() && i < 4; ++i) {
        const SubtitleEvent event = track.Event(i);
        if (event.startMs < event.endMs) {
            bool shown = false;
            for (std::size_t active : track.ActiveEvents(event.startMs))
                shown = shown || active == i;
            if (!shown)
                std::abort();
        }
        const TextLayer& layer = track.Render(event.startMs, kWidth, kHeight);
        if (layer.Empty())
            continue;
        if (layer.width < 0 || layer.height < 0 || layer.x < 0 || layer.y < 0 ||
            layer.x + layer.width > kWidth || layer.y + layer.height > kHeight ||
            layer.rgba.size() !=
                static_cast<std::size_t>(layer.width) * static_cast<std::size_t>(layer.height) * 4)
            std::abort();
    }
    return 0;
}
