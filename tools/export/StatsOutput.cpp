// --stats: one JSON object per frame saying what the frame is made of.
#include "ExportOutput.h"
#include "FrameStats.h"
#include "OutputFile.h"

#include "container/TVMD.h"

namespace orvane {

namespace {

// Writes one JSON line per frame to the file opened by Begin; Frame fails through the file's
// Write, and Commit finishes the file.
class StatsOutput final : public ExportOutput {
  public:
    Result<> Begin(const OutputSetup& setup) override { return file_.Open(setup.path); }

    Result<> Frame(const ExportFrame& frame) override {
        FrameStats stats = DescribeFrame(frame.number, frame.parts);
        // The movie's decode issue goes only on the frame numbered as the frame where it was
        // reported; every other frame has none.
        if (frame.movie.DecodeIssueFrame() == frame.number)
            stats.issue = frame.movie.DecodeIssue();
        const std::string line = FrameStatsJson(stats) + "\n";
        return file_.Write(line.data(), line.size());
    }

    Result<> Commit() override { return file_.Commit(); }

  private:
    OutputFile file_;
};

} // namespace

std::unique_ptr<ExportOutput> MakeStatsOutput() {
    return std::make_unique<StatsOutput>();
}

} // namespace orvane
