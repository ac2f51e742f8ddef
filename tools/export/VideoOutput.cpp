// --video: every frame as raw RGB24, rows top first, no padding.
#include "ExportOutput.h"
#include "OutputFile.h"

#include <algorithm>
#include <cstring>

namespace orvane {

namespace {

class VideoOutput final : public ExportOutput {
  public:
    Result<> Begin(const OutputSetup& setup) override { return file_.Open(setup.path); }

    // Converted a row at a time: a large frame is never held twice.
    Result<> Frame(const ExportFrame& frame) override {
        const auto width = static_cast<std::size_t>(frame.width);
        row_.resize(width * 3);
        for (int y = 0; y < frame.height; ++y) {
            const std::uint8_t* px = frame.indices + static_cast<std::size_t>(y) * width;
            for (std::size_t i = 0; i < width; ++i)
                std::memcpy(&row_[i * 3], &frame.palette[px[i] * 3u], 3);
            if (auto written = file_.Write(row_.data(), row_.size()); !written)
                return written;
        }
        return {};
    }

    Result<> Commit() override { return file_.Commit(); }

  private:
    OutputFile file_;
    std::vector<std::uint8_t> row_;
};

} // namespace

std::unique_ptr<ExportOutput> MakeVideoOutput() {
    return std::make_unique<VideoOutput>();
}

} // namespace orvane
