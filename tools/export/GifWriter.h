// Frames as one looping animated GIF (giflib). The first frame is whole and
// its palette is the global colour table; each later frame is the smallest
// rectangle whose shown colours changed, with its own colour table only when
// its palette differs from the global one. Unchanged pixels stay on the canvas
// (no disposal, no transparency), so every GIF frame decodes to exactly the
// movie frame. Delays are in hundredths of a second, as the caller computes
// them.
//
// The file appears only when Finish() succeeds; a writer destroyed before
// that removes what it wrote. Failures name the file.
#pragma once

#include "DisplayColours.h"
#include "OutputFile.h"
#include "Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct GifFileType;

namespace orvane {

class GifWriter {
  public:
    GifWriter() = default;
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    Result<> Open(const std::string& path, int width, int height);
    Result<> AddFrame(const std::uint8_t* indices, const DisplayPalette& palette,
                      int delayCentiseconds);
    Result<> Finish();

    // Where giflib's writes go.
    struct Sink {
        OutputFile* out;
        std::optional<Failure>* failure;
    };

  private:
    Failure Fail(int gifError);

    OutputFile out_;
    std::optional<Failure> writeFailure_; // the first failed write, with the OS reason
    Sink sink_{&out_, &writeFailure_};
    GifFileType* gif_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    bool first_ = true;
    DisplayPalette global_{};
    DisplayPalette previousPalette_{};
    std::vector<std::uint8_t> previous_;
};

} // namespace orvane
