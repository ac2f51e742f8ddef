/*
 * Splits a movie's frames into runs showing the same cues, then burns each frame's text with one
 * palette plan per run. Scan must see every frame in order before any Burn, merging each picture's
 * used entries into its run. Burn finds frame n's run through a cursor kept between calls, plans
 * once from the entries the whole run leaves free, and applies that plan to each frame's palette
 * before burning.
 */
#include "CueBurner.h"

#include "SubtitleClock.h"
#include "SubtitleLimits.h"

#include <chrono>
#include <cstdio>

namespace orvane::subtitles {

void CueBurner::Scan(std::size_t n, std::span<const std::uint8_t> pixels) {
    const auto active = track_.ActiveEvents(FrameTimeMs(rate_, n));
    if (active.empty()) {
        return;
    }
    // A skipped frame, including one with no cue, or a different cue list starts a new run;
    // ActiveEvents lists indices in increasing order, so equal sets compare equal.
    if (runs_.empty() || runs_.back().last + 1 != n || runs_.back().cues != active) {
        CueRun run;
        run.cues = active;
        run.first = n;
        runs_.push_back(std::move(run));
    }
    CueRun& run = runs_.back();
    run.last = n;
    MarkUsedEntries(pixels, run.used);
}

bool CueBurner::Burn(std::size_t n, std::span<std::uint8_t> pixels, Palette6& palette) {
    if (!error_.empty())
        return false;
    // The cursor only moves forward, so a backward jump has to restart from the first run.
    if (run_ < runs_.size() && runs_[run_].first > n) {
        run_ = 0; // an earlier frame than the last one burnt: look again from the start
    }
    while (run_ < runs_.size() && runs_[run_].last < n) {
        ++run_;
    }
    if (run_ >= runs_.size() || runs_[run_].first > n) {
        return false;
    }
    CueRun& run = runs_[run_];
    const auto& layer = track_.Render(FrameTimeMs(rate_, n), width_, height_);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(track_.LastRenderTime()).count();
    // Once set, error_ makes every later Burn return false at once.
    if (took > kFrameBudgetMs) {
        std::string cues;
        for (std::size_t c : run.cues)
            cues += (cues.empty() ? "" : ", ") + track_.Describe(c);
        error_ = track_.Name() + ": " + cues + ": frame " + std::to_string(n) + " took " +
                 std::to_string(took) + " ms to lay out, above the limit of " +
                 std::to_string(kFrameBudgetMs) + " ms";
        return false;
    }
    // Planned once, at the run's first frame with visible text, and reused for every frame so the
    // text's colours hold still; it takes only entries free in every picture of the run.
    if (!run.planned && !layer.Empty()) {
        run.plan = PlanTextColours(run.used, layer.colours);
        run.entriesSet = run.plan.size();
        run.planned = true;
    }
    // Applied on every frame, since each frame brings its own palette.
    ApplyPlan(run.plan, palette);
    run.error.Add(BurnLayer(layer, width_, height_, pixels, palette, nearest_));
    return true;
}

std::vector<std::string> CueBurner::Report() const {
    std::vector<std::string> lines;
    for (const CueRun& run : runs_) {
        std::string cues;
        for (std::size_t c : run.cues) {
            cues += (cues.empty() ? "" : "+") + std::to_string(c + 1);
        }
        const std::string how =
            run.entriesSet > 0
                ? std::to_string(run.entriesSet) + " unused palette entries took the text's colours"
                : "no unused palette entry, nearest existing colours";
        char error[96];
        std::snprintf(error, sizeof error, "text error %.1f RMS, %.0f at most (of 255)",
                      run.error.Rms(), run.error.maxComponent);
        lines.push_back("cue " + cues + ", frames " + std::to_string(run.first) + "-" +
                        std::to_string(run.last) + ": " + how + "; " + error);
    }
    return lines;
}

Result<> CueBurner::Burnt() const {
    if (!error_.empty())
        return Failure(error_);
    return {};
}

} // namespace orvane::subtitles
