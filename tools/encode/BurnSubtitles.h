// Burning a subtitle track into an original movie's frames, inside each
// frame's 256 colours (see subtitles/BurnIn.h), with a report per cue.
#pragma once

#include "DropIn.h"

#include "subtitles/BurnIn.h"
#include "subtitles/SubtitleTrack.h"

#include <cstdio>
#include <string>
#include <vector>

namespace orvane::encode {

// A stretch of frames showing the same cues.
struct CueRun {
    std::vector<std::size_t> cues; // event numbers, from 0
    std::size_t first = 0, last = 0;
    subtitles::EntryUse used{}; // entries the original's pixels use in the run
    std::size_t entriesSet = 0; // free entries given the text's colours
    subtitles::BurnError error;
    bool planned = false;
    std::vector<subtitles::PlannedEntry> plan;
};

class SubtitleBurner {
  public:
    SubtitleBurner(subtitles::SubtitleTrack& track, int width, int height, FrameRate rate)
        : track_(track), width_(width), height_(height), rate_(rate) {}

    // The first pass: which frames show which cues, and the entries their
    // pictures use. `scan` is an opening of the original of its own.
    bool Scan(testing::OriginalMovie& scan, std::string& error);
    // The second pass, as MakeDropIn calls it, frame by frame in order.
    bool Change(std::size_t n, testing::Picture& picture, testing::Palette& palette);

    const std::vector<CueRun>& Runs() const { return runs_; }
    void Report(std::FILE* log) const;

  private:
    subtitles::SubtitleTrack& track_;
    int width_, height_;
    FrameRate rate_;
    std::vector<CueRun> runs_;
    std::size_t run_ = 0;
    subtitles::NearestEntry nearest_;
};

} // namespace orvane::encode
