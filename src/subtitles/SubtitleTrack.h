// SubtitleTrack: a subtitle file read into timed events and rendered by libass.
//
// SubRip files are read by our own parser (SubRip.h) into events of one plain
// style (DejaVu Sans, white with a black outline, at the bottom); ASS and SSA
// files are read by libass with their styles and positioning. Times are whole
// milliseconds; an event shows while start <= t < end.
//
// Rendering lays the text out for a picture of a given size in the pixels it
// is drawn at (the movie's own pixels for burning in, the screen's for the
// player), so the text's size follows the picture's.
//
// Subtitle files are untrusted: Load reads only a regular file of a bounded
// size, and CheckLimits (SubtitleLimits.h) says whether the text stays within
// what rendering it for a picture may cost; callers check it before Render.
//
// Not thread-safe: one thread uses a track (libass's renderer keeps caches).
// Failures are values: Load returns the reason, naming the file and the line.
#pragma once

#include "Result.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane::subtitles {

struct TextColour {
    std::uint8_t r = 0, g = 0, b = 0;
    std::uint64_t weight = 0; // coverage: the sum of its pixels' opacities
};

// What the text of one moment looks like, inside the smallest box holding it.
struct TextLayer {
    int x = 0, y = 0, width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // premultiplied RGBA, width x height, rows top first
    std::vector<TextColour> colours; // the text's colours, heaviest first
    bool Empty() const { return width == 0 || height == 0; }
    std::uint8_t Alpha(int px, int py) const {
        return rgba[(static_cast<std::size_t>(py) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(px)) *
                        4 +
                    3];
    }
};

struct SubtitleEvent {
    std::int64_t startMs = 0;
    std::int64_t endMs = 0;
};

class SubtitleTrack;

enum class SubtitleFormat { SubRip, Ass };

class SubtitleTrack {
  public:
    // The file's format from its name (.srt) or, failing that, its contents.
    // Refused with a reason: anything but a regular file, and a file larger
    // than kMaxFileBytes. A failure is "FILE: line N: reason" or "FILE: reason".
    static Result<std::unique_ptr<SubtitleTrack>> Load(const std::string& path);
    // `name` is what messages call the text.
    static Result<std::unique_ptr<SubtitleTrack>>
    FromText(std::string_view text, SubtitleFormat format, const std::string& name);

    ~SubtitleTrack();
    SubtitleTrack(const SubtitleTrack&) = delete;
    SubtitleTrack& operator=(const SubtitleTrack&) = delete;

    std::size_t EventCount() const;
    SubtitleEvent Event(std::size_t i) const;
    // The events showing at `ms`, in file order.
    std::vector<std::size_t> ActiveEvents(std::int64_t ms) const;

    // Succeeds when every cue stays within the bounds of SubtitleLimits.h for
    // a picture of width x height pixels; else "NAME: cue N (M:SS.s): reason".
    Result<> CheckLimits(int width, int height) const;
    // "cue N (M:SS.s)" for event `event`, as reasons name it.
    std::string Describe(std::size_t event) const;
    // What messages call the text: the file's name.
    const std::string& Name() const;

    // The text at `ms` for a picture of width x height pixels. The layer stays
    // valid until the next call.
    const TextLayer& Render(std::int64_t ms, int width, int height);
    // How long the last Render took, for the per-frame budget.
    std::chrono::steady_clock::duration LastRenderTime() const;

  private:
    const TextLayer& RenderLayer(std::int64_t ms, int width, int height);
    struct Impl;
    explicit SubtitleTrack(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// A subtitle file beside `moviePath` with the movie's stem and a subtitle
// extension (.srt, .ass, .ssa), in any case; empty when there is none.
std::string FindSubtitlesBeside(const std::string& moviePath);

} // namespace orvane::subtitles
