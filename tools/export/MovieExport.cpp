#include "MovieExport.h"

#include "AudioCapture.h"
#include "BurnedFrames.h"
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

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <stdexcept>

namespace orvane {

namespace {

class ExportFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The raw RGB stream is converted a row at a time: a large frame is never
// held twice.
void WriteRgbFrame(const TVMD& movie, const std::uint8_t* pixels, const DisplayPalette& palette,
                   std::FILE* out, std::vector<std::uint8_t>& row, const std::string& name) {
    const std::size_t width = static_cast<std::size_t>(std::max(movie.MovieWidth, 0));
    const std::size_t size = movie.FrameBuffer.size();
    if (width == 0 || size == 0)
        return;
    row.resize(width * 3);
    for (std::size_t at = 0; at < size; at += width) {
        const std::size_t n = std::min(width, size - at);
        const std::uint8_t* px = pixels + at;
        for (std::size_t i = 0; i < n; ++i)
            std::memcpy(&row[i * 3], &palette[px[i] * 3u], 3);
        errno = 0;
        if (std::fwrite(row.data(), 1, n * 3, out) != n * 3)
            throw ExportFailure(name +
                                ": cannot be written: " + std::strerror(errno != 0 ? errno : EIO));
    }
}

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

    // Files appear only once the whole export has succeeded.
    OutputFile videoFile;
    std::FILE* video = nullptr;
    if (!out.video.empty()) {
        if (out.video == "-") {
            video = stdout;
        } else {
            if (std::string why = videoFile.Open(out.video); !why.empty())
                throw ExportFailure(out.video + ": cannot be written: " + why);
            video = videoFile.Stream();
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
            throw ExportFailure(out.stats + ": cannot be written: " + why);
        if (!statsReader.Open(moviePath))
            throw ExportFailure("the file cannot be opened again for --stats");
    }
    WavWriter wav;
    if (writeAudio && !wav.Open(out.audio, movie.GetChannels(), movie.GetSampleRate(),
                                movie.GetBitsPerSample())) {
        throw ExportFailure(out.audio + ": " + wav.Error());
    }

    // The range is decoded as a seek to its first frame and playback on to
    // its last give it; the sound is what that seek plays. Sound past what a
    // WAV file can hold ends the export before it is written.
    AudioCapture capture([&](const std::uint8_t* data, std::size_t n) {
        if (!wav.Write(data, n))
            throw ExportFailure(out.audio + ": " + wav.Error());
    });
    if (writeAudio) {
        movie.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes, std::uint8_t* data) {
            capture.OnSlice(slot, bytes, data);
        };
    }

    const FrameRate rate = MovieFrameRate(movie);
    const bool pictures = video || png || gif;
    std::unique_ptr<BurnedFrames> burned;
    if (pictures && !o.subtitlesPath.empty()) {
        burned = std::make_unique<BurnedFrames>();
        if (std::string why = burned->Open(o.subtitlesPath, moviePath, range->last); !why.empty())
            throw ExportFailure(why);
    }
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
            DisplayPalette palette{};
            const std::uint8_t* indices = movie.FrameBuffer.data();
            if (burned)
                indices = burned->Frame(movie, n, palette);
            else
                palette = DisplayColours(movie);
            if (video)
                WriteRgbFrame(movie, indices, palette, video, rgb, out.video);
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
            throw ExportFailure(out.audio + ": " + wav.Error());
    }
    if (video == stdout && std::fflush(stdout) != 0)
        throw ExportFailure(std::string("standard output: cannot be written: ") +
                            std::strerror(errno));
    if (video != nullptr && video != stdout) {
        if (std::string why = videoFile.Commit(); !why.empty())
            throw ExportFailure(out.video + ": cannot be written: " + why);
    }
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
