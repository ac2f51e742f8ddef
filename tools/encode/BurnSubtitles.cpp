/*
 * Burns subtitle text into an original movie in two passes. Scan reads every frame once; it groups
 * consecutive frames showing the same set of active cues into CueRuns and marks the palette
 * entries their pixels use. Change is then called with rising frame numbers and advances run_
 * through those runs. It plans each run's text colours once, from the entries the run's pictures
 * use, and burns the rendered layer into the picture and palette. Report prints one line per run
 * afterwards.
 */
#include "BurnSubtitles.h"

#include "subtitles/SubtitleClock.h"

#include <span>

namespace orvane::encode {

using subtitles::FrameTimeMs;

bool SubtitleBurner::Scan(testing::OriginalMovie& scan, std::string& error) {
    runs_.clear();
    const std::size_t pixels = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    for (std::size_t n = 0; n < scan.FrameCount(); ++n) {
        if (!scan.Next(error)) {
            return false;
        }
        const auto active = track_.ActiveEvents(FrameTimeMs(rate_, n));
        if (active.empty()) {
            continue;
        }
        // A frame starts a new run when it does not directly follow the last run's last frame, or
        // when it shows a different set of cues. A gap without text therefore splits runs even
        // when the cues are the same.
        if (runs_.empty() || runs_.back().last + 1 != n || runs_.back().cues != active) {
            CueRun run;
            run.cues = active;
            run.first = n;
            runs_.push_back(std::move(run));
        }
        CueRun& run = runs_.back();
        run.last = n;
        subtitles::MarkUsedEntries(std::span<const std::uint8_t>(scan.Pixels(), pixels), run.used);
    }
    // Change walks the runs from the start again after every Scan.
    run_ = 0;
    return true;
}

bool SubtitleBurner::Change(std::size_t n, testing::Picture& picture, testing::Palette& palette) {
    // Runs that ended before n are passed for good, so frame numbers must not go back between
    // calls.
    while (run_ < runs_.size() && runs_[run_].last < n) {
        ++run_;
    }
    // Frame n lies in no run, so it shows no cue; picture and palette are left untouched.
    if (run_ >= runs_.size() || runs_[run_].first > n) {
        return false;
    }
    CueRun& run = runs_[run_];
    const auto& layer = track_.Render(FrameTimeMs(rate_, n), width_, height_);
    // An empty layer makes no plan, so the plan comes from the run's first frame whose rendered
    // text is not empty.
    if (!run.planned && !layer.Empty()) {
        // One choice for the whole run, so the text's colours hold still.
        run.plan = subtitles::PlanTextColours(run.used, layer.colours);
        run.entriesSet = run.plan.size();
        run.planned = true;
    }
    subtitles::ApplyPlan(run.plan, palette);
    run.error.Add(subtitles::BurnLayer(layer, width_, height_, picture.pixels, palette, nearest_));
    return true;
}

void SubtitleBurner::Report(std::FILE* log) const {
    for (const CueRun& run : runs_) {
        std::string cues;
        for (std::size_t c : run.cues) {
            // Cue numbers are printed from 1 and joined by '+', so events 0 and 2 give "1+3".
            cues += (cues.empty() ? "" : "+") + std::to_string(c + 1);
        }
        std::string how = run.entriesSet > 0 ? std::to_string(run.entriesSet) +
                                                   " unused palette entries took the text's colours"
                                             : "no unused palette entry, nearest existing colours";
        std::fprintf(log,
                     "orvane-encode: cue %s, frames %zu-%zu: %s; text error %.1f RMS, %.0f at most "
                     "(of 255)\n",
                     cues.c_str(), run.first, run.last, how.c_str(), run.error.Rms(),
                     run.error.maxComponent);
    }
}

} // namespace orvane::encode
