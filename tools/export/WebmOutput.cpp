// --webm: the frames as VP9 and the sound as Opus in one WebM file, the
// pictures scaled as --scale and --aspect ask.
#include "ExportOptions.h"
#include "ExportOutput.h"
#include "OutputFile.h"
#include "WebmWriter.h"

#include "container/TVMD.h"

#include <optional>
#include <utility>

namespace orvane {

namespace {

class WebmOutput final : public ExportOutput {
  public:
    Result<> Begin(const OutputSetup& setup) override {
        if (setup.range.Count() == 0)
            return Failure(setup.path + ": the movie has no frames to show");
        const TVMD& movie = setup.movie;
        if (auto opened = file_.Open(setup.path); !opened)
            return opened;
        Vp9Settings video;
        // VP9's 4:2:0 planes are of even sizes: black pads the picture.
        video.width = setup.picture.width + setup.picture.width % 2;
        video.height = setup.picture.height + setup.picture.height % 2;
        video.rateNum = setup.rate.num;
        video.rateDen = setup.rate.den;
        video.quality = setup.options.webmQuality;
        video.lossless = setup.options.webmLossless;
        std::optional<WebmSound> sound;
        if (movie.HasSound())
            sound = WebmSound{movie.GetChannels(), movie.GetSampleRate(), movie.GetBitsPerSample()};
        wantsSound_ = sound.has_value();
        return webm_.Begin(file_, setup.path, video, setup.range.Count(), sound);
    }

    Result<> Frame(const ExportFrame& frame) override {
        return webm_.Frame(frame.indices, frame.width, frame.height, frame.palette.data());
    }

    bool WantsSound() const override { return wantsSound_; }
    Result<> Sound(const std::uint8_t* data, std::size_t n) override {
        return webm_.Sound(data, n);
    }

    Result<> Commit() override {
        if (auto finished = webm_.Finish(); !finished)
            return finished;
        return file_.Commit();
    }

  private:
    // Declared before the writer, which writes into it: destroyed after it.
    OutputFile file_;
    WebmWriter webm_;
    bool wantsSound_ = false;
};

} // namespace

std::unique_ptr<ExportOutput> MakeWebmOutput() {
    return std::make_unique<WebmOutput>();
}

} // namespace orvane
