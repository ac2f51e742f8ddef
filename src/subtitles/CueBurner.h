// Burning a subtitle track into a movie's frames, inside each frame's 256
// colours (see BurnIn.h), the same way for every program that does it.
//
// Two passes: Scan sees every frame's picture in order from the first and
// finds the runs of frames showing the same cues and the palette entries
// their pictures use; Burn then draws frame n's text, with one choice of
// colours for a whole run so that the text holds still.
#pragma once

#include "BurnIn.h"
#include "SubtitleTrack.h"

#include "container/MovieTiming.h"

#include <span>
#include <string>
#include <vector>

namespace orvane::subtitles {

// A stretch of frames showing the same cues.
struct CueRun {
    std::vector<std::size_t> cues; // event numbers, from 0
    std::size_t first = 0, last = 0;
    EntryUse used{};            // entries the pictures use in the run
    std::size_t entriesSet = 0; // free entries given the text's colours
    BurnError error;
    bool planned = false;
    std::vector<PlannedEntry> plan;
};

class CueBurner {
  public:
    CueBurner(SubtitleTrack& track, int width, int height, FrameRate rate)
        : track_(track), width_(width), height_(height), rate_(rate) {}

    // The first pass: frame n's picture (width x height indices), n in order.
    void Scan(std::size_t n, std::span<const std::uint8_t> pixels);
    // The second pass, frames in increasing order (a range may start anywhere):
    // burns frame n's text into `pixels` and `palette`; false when it shows none.
    // A frame whose text took longer than kFrameBudgetMs to lay out makes
    // Burnt() fail, and no text is burnt from then on: the caller gives up.
    bool Burn(std::size_t n, std::span<std::uint8_t> pixels, Palette6& palette);
    // Fails with "NAME: cue N (M:SS.s): why" once a frame was over its budget.
    Result<> Burnt() const;

    const std::vector<CueRun>& Runs() const { return runs_; }
    // One line per run: which cues, which frames, how the text's colours were
    // found, and its error against the ideal rendering.
    std::vector<std::string> Report() const;

  private:
    SubtitleTrack& track_;
    int width_, height_;
    FrameRate rate_;
    std::vector<CueRun> runs_;
    std::size_t run_ = 0;
    NearestEntry nearest_;
    std::string error_;
};

} // namespace orvane::subtitles
