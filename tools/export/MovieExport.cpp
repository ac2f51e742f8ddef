#include "MovieExport.h"

#include "AudioCapture.h"
#include "FrameImage.h"
#include "FrameRange.h"
#include "FrameStats.h"
#include "GifWriter.h"
#include "MovieJson.h"
#include "OutputFile.h"
#include "PngFrames.h"
#include "WavWriter.h"
#include "container/MovieTiming.h"

#include "container/MovieErrors.h"
#include "container/MovieInfo.h"
#include "container/TVMD.h"
#include "seek/RandomAccess.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace orvane {

namespace {

class ExportFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

MovieExportResult Export(const std::string& moviePath, const MovieOutputs& out,
                         const ExportOptions& o, std::ostream& text, const std::string& batchName,
                         const ExportProgress& progress) {
    MovieExportResult result;
    TVMD movie(moviePath);
    if (!movie.LoadHeader())
        throw ExportFailure(movie.LoadError());

    if (o.info) {
        if (!batchName.empty())
            text << batchName << ":\n";
        text << MovieInfoText(movie) << (batchName.empty() ? "\n" : "\n\n");
    }
    if (o.json)
        PrintMovieJson(text, movie, batchName);
    text.flush();

    const bool wantAudio = !out.audio.empty();
    if (wantAudio && !movie.HasSound())
        result.notes.push_back("the movie has no sound; no audio written");
    const bool writeAudio = wantAudio && movie.HasSound();
    if (out.video.empty() && out.pngDir.empty() && out.gif.empty() && out.stats.empty() &&
        !writeAudio) {
        return result;
    }

    std::string rangeError;
    const auto range = ResolveFrameRange(o.from, o.to, movie.GetFrameCount(), rangeError);
    if (!range)
        throw ExportFailure(rangeError);
    const int width = movie.MovieWidth;
    const int height = movie.MovieHeight;

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> video(nullptr, &std::fclose);
    if (!out.video.empty()) {
        if (out.video == "-") {
            video = {stdout, [](std::FILE*) { return 0; }};
        } else {
            video.reset(std::fopen(out.video.c_str(), "wb"));
            if (!video)
                throw ExportFailure(out.video + ": cannot be written");
        }
    }
    std::unique_ptr<PngFrames> png;
    if (!out.pngDir.empty()) {
        png = std::make_unique<PngFrames>(out.pngDir, o.pngLevel, o.pngThreads);
        if (std::string why = png->Begin(); !why.empty())
            throw ExportFailure(why);
    }
    std::unique_ptr<GifWriter> gif;
    if (!out.gif.empty()) {
        if (range->Count() == 0)
            throw ExportFailure(out.gif + ": the movie has no frames to animate");
        gif = std::make_unique<GifWriter>();
        if (std::string why = gif->Open(out.gif, width, height); !why.empty())
            throw ExportFailure(out.gif + ": " + why);
    }
    OutputFile statsFile;
    FrameStatsReader statsReader;
    if (!out.stats.empty()) {
        if (std::string why = statsFile.Open(out.stats); !why.empty())
            throw ExportFailure(out.stats + ": " + why);
        if (!statsReader.Open(moviePath))
            throw ExportFailure("the file cannot be opened again for --stats");
    }
    WavWriter wav;
    if (writeAudio && !wav.Open(out.audio, movie.GetChannels(), movie.GetSampleRate(),
                                movie.GetBitsPerSample())) {
        throw ExportFailure(out.audio + ": cannot be written");
    }

    // The range is decoded as a seek to its first frame and playback on to
    // its last give it; the sound is what that seek plays.
    AudioCapture capture([&](const std::uint8_t* data, std::size_t n) { wav.Write(data, n); });
    if (writeAudio) {
        movie.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes, std::uint8_t* data) {
            capture.OnSlice(slot, bytes, data);
        };
    }

    const FrameRate rate = MovieFrameRate(movie);
    const bool pictures = video || png || gif;
    std::vector<std::uint8_t> rgb;
    DecodeRange(movie, nullptr, range->first, range->last, [&](std::int32_t n) {
        if (statsFile.Stream() != nullptr) {
            FrameStats stats = statsReader.Read(movie, n);
            if (movie.DecodeIssueFrame() == n)
                stats.issue = movie.DecodeIssue();
            const std::string line = FrameStatsJson(stats) + "\n";
            std::fwrite(line.data(), 1, line.size(), statsFile.Stream());
        }
        if (pictures && width > 0 && height > 0) {
            const DisplayPalette palette = DisplayColours(movie);
            const std::uint8_t* indices = movie.FrameBuffer.data();
            if (video) {
                FrameToRgb(movie, rgb);
                if (std::fwrite(rgb.data(), 1, rgb.size(), video.get()) != rgb.size())
                    throw ExportFailure(out.video + ": cannot be written");
            }
            if (png) {
                if (std::string why = png->Write(n, indices, width, height, palette);
                    !why.empty()) {
                    throw ExportFailure(why);
                }
            }
            if (gif) {
                const auto k = static_cast<std::uint64_t>(n);
                const auto delay =
                    static_cast<int>(rate.StartCentiseconds(k + 1) - rate.StartCentiseconds(k));
                if (std::string why = gif->AddFrame(indices, palette, delay); !why.empty())
                    throw ExportFailure(out.gif + ": " + why);
            }
        }
        if (progress)
            progress(n - range->first + 1, range->Count());
    });

    if (writeAudio) {
        capture.Finish();
        if (!wav.Finish())
            throw ExportFailure(out.audio + ": cannot be written");
    }
    if (video && std::fflush(video.get()) != 0)
        throw ExportFailure(out.video + ": cannot be written");
    if (gif) {
        if (std::string why = gif->Finish(); !why.empty())
            throw ExportFailure(out.gif + ": " + why);
    }
    if (statsFile.Stream() != nullptr) {
        if (std::string why = statsFile.Commit(); !why.empty())
            throw ExportFailure(out.stats + ": " + why);
    }
    if (png) {
        if (std::string why = png->Finish(); !why.empty())
            throw ExportFailure(why);
        png->Commit();
    }
    if (!movie.DecodeIssue().empty())
        result.notes.push_back("the movie decoded with cuts: " + movie.DecodeIssue());
    return result;
}

} // namespace

MovieExportResult ExportMovie(const std::string& moviePath, const MovieOutputs& outputs,
                              const ExportOptions& options, std::ostream& text,
                              const std::string& batchName, const ExportProgress& progress) {
    try {
        return Export(moviePath, outputs, options, text, batchName, progress);
    } catch (const std::exception& e) {
        text.flush();
        MovieExportResult failed;
        failed.ok = false;
        failed.error = DescribeMovieError(e);
        return failed;
    }
}

} // namespace orvane
