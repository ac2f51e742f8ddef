// --gif: the frames as one looping animated GIF, each shown as long as
// playback shows it.
#include "ExportOutput.h"
#include "GifWriter.h"

namespace orvane {

namespace {

class GifOutput final : public ExportOutput {
  public:
    Result<> Begin(const OutputSetup& setup) override {
        // An empty range is refused before the GIF is opened, so no file is started.
        if (setup.range.Count() == 0)
            return Failure(setup.path + ": the movie has no frames to animate");
        rate_ = setup.rate;
        return gif_.Open(setup.path, setup.picture.width, setup.picture.height);
    }

    Result<> Frame(const ExportFrame& frame) override {
        const auto k = static_cast<std::uint64_t>(frame.number);
        // Each delay is the gap between two frames' start times on the playback clock. Summed over
        // a run, the delays equal the difference of its end and start times, so rounding does not
        // build up across frames.
        const auto delay =
            static_cast<int>(rate_.StartCentiseconds(k + 1) - rate_.StartCentiseconds(k));
        return gif_.AddFrame(frame.indices, frame.palette, delay);
    }

    Result<> Commit() override { return gif_.Finish(); }

  private:
    FrameRate rate_{};
    GifWriter gif_;
};

} // namespace

std::unique_ptr<ExportOutput> MakeGifOutput() {
    return std::make_unique<GifOutput>();
}

} // namespace orvane
