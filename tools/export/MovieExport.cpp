#include "MovieExport.h"

#include "AudioCapture.h"
#include "FrameImage.h"
#include "FrameRange.h"
#include "FrameStats.h"
#include "GifWriter.h"
#include "MovieJson.h"
#include "OutputFile.h"
#include "PngFrames.h"
#include "SharePicture.h"
#include "WavWriter.h"
#include "WebmWriter.h"
#include "WebpWriter.h"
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
#include <optional>
#include <stdexcept>

namespace orvane {

namespace {

class ExportFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The raw RGB stream is converted a row at a time: a large frame is never
// held twice.
void WriteRgbFrame(const TVMD& movie, const DisplayPalette& palette, std::FILE* out,
                   std::vector<std::uint8_t>& row, const std::string& name) {
    const std::size_t width = static_cast<std::size_t>(std::max(movie.MovieWidth, 0));
    const std::size_t size = movie.FrameBuffer.size();
    if (width == 0 || size == 0)
        return;
    row.resize(width * 3);
    for (std::size_t at = 0; at < size; at += width) {
        const std::size_t n = std::min(width, size - at);
        const std::uint8_t* px = movie.FrameBuffer.data() + at;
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
        out.webm.empty() && out.webp.empty() && !writeAudio) {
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
    const FrameRate rate = MovieFrameRate(movie);
    // The shared outputs: each its own scaled picture (WebM needs even sizes).
    OutputFile webmFile;
    std::unique_ptr<SharePicture> webmPicture;
    WebmWriter webm;
    if (!out.webm.empty()) {
        if (range->Count() == 0)
            throw ExportFailure(out.webm + ": the movie has no frames to show");
        webmPicture = std::make_unique<SharePicture>(width, height, o.shareScale, true);
        if (std::string why = webmFile.Open(out.webm); !why.empty())
            throw ExportFailure(out.webm + ": cannot be written: " + why);
        Vp9Settings settings;
        settings.width = webmPicture->Width();
        settings.height = webmPicture->Height();
        settings.rateNum = rate.num;
        settings.rateDen = rate.den;
        settings.quality = o.webmQuality;
        settings.lossless = o.webmLossless;
        std::optional<WebmSound> sound;
        if (movie.HasSound())
            sound = WebmSound{movie.GetChannels(), movie.GetSampleRate(), movie.GetBitsPerSample()};
        if (std::string why = webm.Begin(webmFile.Stream(), settings, range->Count(), sound);
            !why.empty()) {
            throw ExportFailure(out.webm + ": " + why);
        }
    }
    OutputFile webpFile;
    std::unique_ptr<SharePicture> webpPicture;
    WebpWriter webp;
    if (!out.webp.empty()) {
        if (range->Count() == 0)
            throw ExportFailure(out.webp + ": the movie has no frames to animate");
        webpPicture = std::make_unique<SharePicture>(width, height, o.shareScale, false);
        if (std::string why = webpFile.Open(out.webp); !why.empty())
            throw ExportFailure(out.webp + ": cannot be written: " + why);
        if (std::string why =
                webp.Begin(webpPicture->Width(), webpPicture->Height(), rate.num, rate.den);
            !why.empty()) {
            throw ExportFailure(out.webp + ": " + why);
        }
    }
    WavWriter wav;
    if (writeAudio && !wav.Open(out.audio, movie.GetChannels(), movie.GetSampleRate(),
                                movie.GetBitsPerSample())) {
        throw ExportFailure(out.audio + ": " + wav.Error());
    }

    // The range is decoded as a seek to its first frame and playback on to
    // its last give it; the sound is what that seek plays. Sound past what a
    // WAV file can hold ends the export before it is written.
    const bool webmSound = webmPicture && movie.HasSound();
    AudioCapture capture([&](const std::uint8_t* data, std::size_t n) {
        if (writeAudio && !wav.Write(data, n))
            throw ExportFailure(out.audio + ": " + wav.Error());
        if (webmSound) {
            if (std::string why = webm.Sound(data, n); !why.empty())
                throw ExportFailure(out.webm + ": " + why);
        }
    });
    if (writeAudio || webmSound) {
        movie.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes, std::uint8_t* data) {
            capture.OnSlice(slot, bytes, data);
        };
    }

    const bool pictures = video || png || gif || webmPicture || webpPicture;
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
            if (video)
                WriteRgbFrame(movie, palette, video, rgb, out.video);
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
            if (webmPicture) {
                if (std::string why = webm.Frame(webmPicture->Render(movie).data()); !why.empty())
                    throw ExportFailure(out.webm + ": " + why);
            }
            if (webpPicture) {
                if (std::string why = webp.Frame(webpPicture->Render(movie).data()); !why.empty())
                    throw ExportFailure(out.webp + ": " + why);
            }
        }
        if (progress)
            progress(n - range->first + 1, range->Count());
    });

    if (writeAudio || webmSound)
        capture.Finish();
    if (writeAudio) {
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
    if (webmPicture) {
        if (std::string why = webm.Finish(); !why.empty())
            throw ExportFailure(out.webm + ": " + why);
        if (std::string why = webmFile.Commit(); !why.empty())
            throw ExportFailure(out.webm + ": cannot be written: " + why);
    }
    if (webpPicture) {
        if (std::string why = webp.Finish(webpFile.Stream()); !why.empty())
            throw ExportFailure(out.webp + ": " + why);
        if (std::string why = webpFile.Commit(); !why.empty())
            throw ExportFailure(out.webp + ": cannot be written: " + why);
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
