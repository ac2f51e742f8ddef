/*
 * Exports one movie by loading its header, printing any --info or --json text, checking the named
 * outputs, sizing the pictures and then decoding the frame range once. Each decoded frame, and the
 * sound when some output asks for it, goes to every output in row order. Callbacks share a
 * Decoding: the first output failure is stored there and thrown as OutputFailed to stop the
 * decoder. Commit is called on the outputs only after the whole range has decoded and the sound
 * capture has finished. ExportMovie turns any other std::exception into a one-line failure.
 */
#include "MovieExport.h"

#include "DisplayColours.h"
#include "ExportOutput.h"
#include "FrameRange.h"
#include "MovieInputs.h"
#include "MovieJson.h"
#include "OutputFile.h"
#include "PictureFrames.h"
#include "SameFile.h"
#include "audio/AudioCapture.h"

#include "container/MovieErrors.h"
#include "container/MovieInfo.h"
#include "container/MovieTiming.h"
#include "container/TVMD.h"
#include "seek/RandomAccess.h"

#include <memory>
#include <optional>

namespace orvane {

namespace {

// Every output can be written, none is inside a disc image and none overwrites
// an input (the movie or the image it is in, the subtitle file) or another output, checked before
// anything is made.
Result<> CheckOutputs(const std::string& moviePath, const ExportOptions& o,
                      const MovieOutputs& out) {
    // out[i] and kinds[i] describe the same output, because MovieOutputs has one entry per row of
    // ExportOutputs().
    const std::vector<OutputKind>& kinds = ExportOutputs();
    std::vector<std::string> inputs{moviePath};
    if (!o.subtitlesPath.empty())
        inputs.push_back(o.subtitlesPath);
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].empty())
            continue;
        if (auto distinct = CheckOutputAgainstInputs(out[i], inputs); !distinct)
            return distinct;
        // Each output is compared only with earlier ones, so each pair is checked once and the
        // clash names the earlier flag first. An earlier output named "-" is never treated as a
        // clash.
        for (std::size_t j = 0; j < i; ++j) {
            if (!out[j].empty() && out[j] != "-" &&
                (out[j] == out[i] || IsSameFile(out[j], out[i]))) {
                return Failure(out[i] + ": named by both " + std::string(kinds[j].flag) + " and " +
                               std::string(kinds[i].flag));
            }
        }
        // Outputs that name a folder skip the writability check.
        if (!kinds[i].NamesFolder()) {
            if (auto writable = CheckWritable(out[i]); !writable)
                return writable;
        }
    }
    return {};
}

// Thrown through the decoder to stop it once an output has failed.
struct OutputFailed {};

// State shared by the sound callback, the frame callback and the catch handlers. lastDecoded stays
// -1 until the first frame reaches the callback.
struct Decoding {
    std::vector<std::unique_ptr<ExportOutput>> outputs;
    std::optional<Failure> failure; // the output failure that stopped decoding
    std::int32_t lastDecoded = -1;
};

Result<ExportNotes> Export(const std::string& moviePath, const MovieOutputs& out,
                           const ExportOptions& o, std::ostream& text, const std::string& batchName,
                           const ExportProgress& progress) {
    ExportNotes notes;
    TVMD movie(moviePath);
    if (!movie.LoadHeader())
        return Failure(movie.LoadError());

    if (o.info) {
        if (!batchName.empty())
            text << batchName << ":\n";
        text << MovieInfoText(movie.Facts()) << (batchName.empty() ? "\n" : "\n\n");
    }
    if (o.json)
        PrintMovieJson(text, movie, batchName);
    text.flush();

    // When no output is named, only the text is produced, and the frame range and outputs are
    // never checked.
    bool any = false;
    for (const std::string& path : out)
        any = any || !path.empty();
    if (!any)
        return notes;
    if (auto checked = CheckOutputs(moviePath, o, out); !checked)
        return checked.Error();

    const auto range = ResolveFrameRange(o.from, o.to, movie.GetFrameCount());
    if (!range)
        return range.Error();
    const FrameRate rate = MovieFrameRate(movie.Facts());

    // The pictures' size, checked before any output is begun.
    const std::vector<OutputKind>& kinds = ExportOutputs();
    const int width = movie.Facts().MovieWidth;
    const int height = movie.Facts().MovieHeight;
    // The memory the picture outputs take bounds the pictures' size.
    PictureMemory memory;
    // hungry holds the flags of the picture outputs, in row order, so a size failure can name
    // them.
    std::vector<std::string_view> hungry;
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].empty() || !kinds[i].WritesPictures())
            continue;
        memory.mibPerMegapixel += kinds[i].mibPerMegapixel(o);
        hungry.push_back(kinds[i].flag);
    }
    for (std::size_t i = 0; i < hungry.size(); ++i) {
        // Joins the flags into a list: with A, B and C this gives "A", then "A, B", then "A, B and
        // C"; with two flags it gives "A and B".
        memory.outputs += i == 0 ? "" : i + 1 == hungry.size() ? " and " : ", ";
        memory.outputs += hungry[i];
    }
    auto size = ResolvePictureSize(width, height, o.shareScale, memory);
    // A size failure is reported against the first picture output. When no output writes pictures,
    // the movie's own size at scale 1 is used instead.
    if (!size) {
        for (std::size_t i = 0; i < out.size(); ++i)
            if (!out[i].empty() && kinds[i].WritesPictures())
                return Failure(out[i] + ": " + size.Error().Message());
        size = PictureSize{1, false, width, height}; // no output writes a picture
    }
    PictureFrames pictures(*size);

    // Files appear only once the whole export has succeeded.
    Decoding d;
    bool wantsSound = false;
    // Outputs begin in row order, and the first Begin failure ends the export.
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (out[i].empty())
            continue;
        d.outputs.push_back(kinds[i].make());
        const OutputSetup setup{out[i], movie, moviePath, *range, rate, o, notes, *size};
        if (auto begun = d.outputs.back()->Begin(setup); !begun)
            return begun.Error();
        wantsSound = wantsSound || d.outputs.back()->WantsSound();
    }

    // The range is decoded as a seek to its first frame and playback on to
    // its last give it; the sound is what that seek plays.
    AudioCapture capture([&](const std::uint8_t* data, std::size_t n) {
        for (const auto& output : d.outputs) {
            if (!output->WantsSound())
                continue;
            if (auto written = output->Sound(data, n); !written) {
                d.failure = written.Error();
                throw OutputFailed{};
            }
        }
    });
    DecodeListener listener;
    // The audio slice hook is installed only when some output wants sound.
    if (wantsSound) {
        listener.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes,
                                    const std::uint8_t* data) {
            capture.OnSlice(slot, bytes, data);
        };
    }

    // What the frame reader read of the current frame's parts.
    std::vector<PartRead> parts;
    std::int32_t partsFrame = -1;
    // Gathers the parts of the frame being read, and starts a new list when the frame number
    // changes.
    listener.OnPart = [&](std::int32_t frame, const PartRead& part) {
        if (frame != partsFrame)
            parts.clear();
        partsFrame = frame;
        parts.push_back(part);
    };

    if (!o.subtitlesPath.empty()) {
        if (auto burning = pictures.BurnSubtitles(o.subtitlesPath, moviePath, range->last);
            !burning)
            return burning.Error();
    }
    try {
        DecodeRange(movie, nullptr, range->first, range->last, listener, [&](std::int32_t n) {
            d.lastDecoded = n;
            DisplayPalette palette{};
            const std::uint8_t* pixels = pictures.Frame(movie, n, palette);
            if (auto burnt = pictures.Burnt(); !burnt) {
                d.failure = burnt.Error();
                throw OutputFailed{};
            }
            // Without this clear, a frame that has no parts would be handed the previous frame's
            // parts.
            if (partsFrame != n)
                parts.clear(); // a frame with no parts
            const ExportFrame frame{movie, n, pixels, size->width, size->height, palette, parts};
            for (const auto& output : d.outputs) {
                if (auto written = output->Frame(frame); !written) {
                    d.failure = written.Error();
                    throw OutputFailed{};
                }
            }
            // done counts from the range's first frame: with first 10 and n 12, this reports 3 of
            // Count().
            if (progress)
                progress(n - range->first + 1, range->Count());
        });
        // Finish stays inside the try block, so a sound write failure during the final flush is
        // also caught as OutputFailed.
        capture.Finish();
    } catch (const OutputFailed&) {
        return *d.failure;
    } catch (const MovieIOError& e) {
        std::string why = DescribeMovieError(e);
        // lastDecoded is the last frame handed to the callback. For example, with a range starting
        // at 0 and lastDecoded 40, the message adds "frames 0 to 40 decoded: --to 40 exports
        // them".
        if (d.lastDecoded >= range->first) {
            why += "; frames " + std::to_string(range->first) + " to " +
                   std::to_string(d.lastDecoded) + " decoded: --to " +
                   std::to_string(d.lastDecoded) + " exports them";
        }
        return Failure(why);
    }
    for (const auto& output : d.outputs) {
        if (auto committed = output->Commit(); !committed)
            return committed.Error();
    }
    // A decode issue becomes a note on a successful export, not a failure.
    if (!movie.DecodeIssue().empty())
        notes.push_back("the movie decoded with cuts: " + movie.DecodeIssue());
    return notes;
}

} // namespace

Result<ExportNotes> ExportMovie(const std::string& moviePath, const MovieOutputs& outputs,
                                const ExportOptions& options, std::ostream& text,
                                const std::string& batchName, const ExportProgress& progress) {
    // Text already written is flushed before the failure is returned, so it still appears.
    try {
        return Export(moviePath, outputs, options, text, batchName, progress);
    } catch (const std::exception& e) {
        text.flush();
        return Failure(DescribeMovieError(e));
    }
}

} // namespace orvane
