// --webp: the frames as an animated, lossless WebP, the pictures scaled as
// --scale and --aspect ask.
#include "ExportOptions.h"
#include "ExportOutput.h"
#include "OutputFile.h"
#include "SharePicture.h"
#include "WebpWriter.h"

#include <optional>
#include <utility>

namespace orvane {

namespace {

class WebpOutput final : public ExportOutput {
  public:
    Result<> Begin(const OutputSetup& setup) override {
        if (setup.range.Count() == 0)
            return Failure(setup.path + ": the movie has no frames to animate");
        picture_.emplace(setup.picture.width, setup.picture.height, false);
        // Opened now, so that an output that cannot be written fails before the work.
        if (auto opened = file_.Open(setup.path); !opened)
            return opened;
        return webp_.Begin(setup.path, picture_->Width(), picture_->Height(), setup.rate.num,
                           setup.rate.den);
    }

    Result<> Frame(const ExportFrame& frame) override {
        return webp_.Frame(picture_->Render(frame).data());
    }

    Result<> Commit() override {
        if (auto written = webp_.Finish(file_); !written)
            return written;
        return file_.Commit();
    }

  private:
    OutputFile file_;
    std::optional<SharePicture> picture_;
    WebpWriter webp_;
};

} // namespace

std::unique_ptr<ExportOutput> MakeWebpOutput() {
    return std::make_unique<WebpOutput>();
}

} // namespace orvane
