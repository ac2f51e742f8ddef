// What orvane-export can write, as a table. Each output is one class behind
// the ExportOutput interface and one row of ExportOutputs(): its option, what
// the option names, its file name in a batch, its help line, its factory,
// whether it writes pictures and the options that tune it. The command line,
// the help, the per-movie export and the batch all read the table, so a new
// output is its own file and a row here.
//
// The life of an output, for one movie:
//   Begin(setup)   once, before the first frame is decoded: open the file,
//                  check what the output needs of the movie. A failure ends
//                  the movie's export before any work.
//   Frame(frame)   for each frame of the range, in order, once it is decoded.
//   Sound(bytes)   the sound as a listener hears it, for outputs that ask
//                  for it (WantsSound()), in order, between frames.
//   Commit()       once every frame and all the sound are in: the output
//                  appears under its name.
//   destruction    without a successful Commit(), the output is abandoned
//                  and removes whatever it wrote.
// Failures name the file they are about. An output is used by one thread.
#pragma once

#include "DisplayColours.h"
#include "FrameRange.h"
#include "Result.h"
#include "SharePicture.h"

#include "container/MovieTiming.h"
#include "container/PartCursor.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace orvane {

class OptionReader;
class TVMD;
struct ExportOptions;

// What an output is given before the first frame.
struct OutputSetup {
    std::string path; // the file or folder to write; "-" for standard output
    const TVMD& movie;
    const std::string& moviePath;
    FrameRange range;
    FrameRate rate; // as playback paces the movie
    const ExportOptions& options;
    std::vector<std::string>& notes; // things worth saying when the export succeeds
    const PictureSize& picture;      // the size of the frames' pictures (--scale, --aspect)
};

// A decoded frame, as the display shows it, at the size of the pictures
// (OutputSetup::picture).
struct ExportFrame {
    const TVMD& movie;
    std::int32_t number;
    const std::uint8_t* indices; // width x height colour indices, rows top first
    int width;
    int height;
    const DisplayPalette& palette;
    const std::vector<PartRead>& parts; // what the frame reader read of the frame's parts
};

class ExportOutput {
  public:
    virtual ~ExportOutput() = default;
    virtual Result<> Begin(const OutputSetup& setup) = 0;
    virtual Result<> Frame(const ExportFrame& frame) = 0;
    virtual bool WantsSound() const { return false; }
    virtual Result<> Sound(const std::uint8_t* /*data*/, std::size_t /*n*/) { return {}; }
    virtual Result<> Commit() = 0;
};

// An option that tunes one output, declared in the output's row.
struct OutputOption {
    std::string_view flag; // "--png-level"
    std::string_view help; // its lines of --help, each ending in '\n'
    // --help lists it under its output's line, or after the options that
    // every picture output takes (--scale, --aspect).
    bool afterPictureOptions;
    // Reads the option's value (if it takes one) from `args` into `options`;
    // a refusal names the option.
    Result<> (*read)(OptionReader& args, ExportOptions& options);
};

struct OutputKind {
    std::string_view flag;  // "--gif"
    std::string_view value; // what the option names, for the help: "FILE" or "DIR"
    // In a batch the option names a folder, and each movie's output is
    // NAME + this in it; empty when the output is itself a folder.
    std::string_view batchSuffix;
    std::string_view help; // one line for --help
    // Binary data: refused when standard output is a terminal.
    bool binary;
    std::unique_ptr<ExportOutput> (*make)();
    // The output's peak memory with these options, in MiB per million
    // pixels of the pictures it writes, as bench/export-memory.sh measures
    // it over the largest pictures; null for outputs that write no pictures.
    // It bounds the pictures' size: see ResolvePictureSize.
    double (*mibPerMegapixel)(const ExportOptions&);
    std::vector<OutputOption> options; // the options that tune this output

    bool NamesFolder() const { return batchSuffix.empty(); }
    // The outputs that write the frames' pictures: those --scale, --aspect
    // and --subtitles change. They are the ones with a memory figure.
    bool WritesPictures() const { return mibPerMegapixel != nullptr; }
};

const std::vector<OutputKind>& ExportOutputs();

} // namespace orvane
