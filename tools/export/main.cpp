// orvane-export: decodes a movie with the player's own decoder, without a
// window or a sound device, and writes what it decodes: the Movie Information
// text, the format as JSON, every frame as raw RGB24 or PNG files, the sound
// as a WAV file.
#include "AudioCapture.h"
#include "ExportOptions.h"
#include "OutputFile.h"
#include "PngWriter.h"
#include "WavWriter.h"

#include "audio/SampleDecoder.h"
#include "container/MovieErrors.h"
#include "container/MovieInfo.h"
#include "container/TVMD.h"
#include "container/VmdLayout.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <vector>

namespace {

using namespace orvane;

class ExportFailure : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

void PrintJson(const TVMD& movie) {
    const bool sound = movie.HasSound();
    std::cout << "{\"width\": " << movie.HeaderU16(vmd::kWidth)
              << ", \"height\": " << movie.HeaderU16(vmd::kHeight)
              << ", \"frame_count\": " << movie.GetFrameCount()
              << ", \"has_sound\": " << (sound ? "true" : "false")
              << ", \"sample_rate\": " << (sound ? movie.GetSampleRate() : 0)
              << ", \"bits_per_sample\": " << movie.GetBitsPerSample()
              << ", \"channels\": " << movie.GetChannels()
              << ", \"slice_size\": " << (sound ? movie.HeaderU16(vmd::kSliceSize) : 0)
              << ", \"slice_count\": " << (sound ? movie.GetSliceCount() : 0) << "}\n";
}

// Colours as the display surface shows them.
using RgbTable = std::array<std::array<std::uint8_t, 3>, 256>;
RgbTable PaletteToRgb(const TVMD& movie) {
    RgbTable lut{};
    for (std::size_t i = 0; i < 256; ++i)
        lut[i] = movie.Palette->Rgb(i);
    return lut;
}

void PixelsToRgb(const RgbTable& lut, const std::uint8_t* px, std::size_t n, std::uint8_t* rgb) {
    for (std::size_t i = 0; i < n; ++i) {
        rgb[i * 3] = lut[px[i]][0];
        rgb[i * 3 + 1] = lut[px[i]][1];
        rgb[i * 3 + 2] = lut[px[i]][2];
    }
}

void FrameToRgb(const TVMD& movie, std::vector<std::uint8_t>& rgb) {
    rgb.resize(movie.FrameBuffer.size() * 3);
    PixelsToRgb(PaletteToRgb(movie), movie.FrameBuffer.data(), movie.FrameBuffer.size(),
                rgb.data());
}

// The raw RGB stream is converted a row at a time: a large frame is never
// held twice.
void WriteRgbFrame(const TVMD& movie, std::FILE* out, std::vector<std::uint8_t>& row,
                   const std::string& name) {
    const RgbTable lut = PaletteToRgb(movie);
    const std::size_t width = static_cast<std::size_t>(std::max(movie.MovieWidth, 0));
    const std::size_t size = movie.FrameBuffer.size();
    if (width == 0 || size == 0)
        return;
    row.resize(width * 3);
    for (std::size_t at = 0; at < size; at += width) {
        const std::size_t n = std::min(width, size - at);
        PixelsToRgb(lut, movie.FrameBuffer.data() + at, n, row.data());
        errno = 0;
        if (std::fwrite(row.data(), 1, n * 3, out) != n * 3)
            throw ExportFailure(name +
                                ": cannot be written: " + std::strerror(errno != 0 ? errno : EIO));
    }
}

// PNG files written so far; removed again unless the export succeeds.
class WrittenFiles {
  public:
    WrittenFiles() = default;
    ~WrittenFiles() {
        if (keep_)
            return;
        std::error_code ec;
        for (const auto& path : paths_)
            std::filesystem::remove(path, ec);
    }
    WrittenFiles(const WrittenFiles&) = delete;
    WrittenFiles& operator=(const WrittenFiles&) = delete;
    void Add(const std::string& path) { paths_.push_back(path); }
    void Keep() { keep_ = true; }

  private:
    std::vector<std::string> paths_;
    bool keep_ = false;
};

std::string FrameFileName(const std::string& dir, std::int32_t n) {
    char name[32];
    std::snprintf(name, sizeof name, "frame_%05d.png", static_cast<int>(n));
    return (std::filesystem::path(dir) / name).string();
}

void Export(const ExportOptions& o) {
    TVMD movie(o.moviePath);
    if (!movie.LoadHeader())
        throw ExportFailure(movie.LoadError());

    if (o.info)
        std::cout << MovieInfoText(movie) << "\n";
    if (o.json)
        PrintJson(movie);
    std::cout.flush();

    const bool wantAudio = !o.audioPath.empty();
    if (wantAudio && !movie.HasSound()) {
        std::cerr << "orvane-export: note: " << o.moviePath
                  << ": the movie has no sound; no audio written\n";
    }
    const bool writeAudio = wantAudio && movie.HasSound();
    if (o.videoPath.empty() && o.pngDir.empty() && !writeAudio)
        return;

    // Files are written under temporary names and put in place only once the
    // whole export has succeeded.
    OutputFile videoFile;
    std::FILE* video = nullptr;
    if (!o.videoPath.empty()) {
        if (o.videoPath == "-") {
            video = stdout;
        } else {
            if (!videoFile.Create(o.videoPath))
                throw ExportFailure(o.videoPath + ": " + videoFile.Error());
            video = videoFile.Stream();
        }
    }
    if (!o.pngDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(o.pngDir, ec);
        if (ec)
            throw ExportFailure(o.pngDir + ": " + ec.message());
    }
    WavWriter wav;
    if (writeAudio && !wav.Open(o.audioPath, movie.GetChannels(), movie.GetSampleRate(),
                                movie.GetBitsPerSample())) {
        throw ExportFailure(o.audioPath + ": " + wav.Error());
    }
    AudioCapture capture([&](const std::uint8_t* data, std::size_t n) {
        if (!wav.Write(data, n))
            throw ExportFailure(o.audioPath + ": " + wav.Error());
    });
    if (writeAudio) {
        movie.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes, std::uint8_t* data) {
            capture.OnSlice(slot, bytes, data);
        };
    }

    WrittenFiles pngs;
    std::vector<std::uint8_t> rgb;
    const int width = movie.MovieWidth;
    const int height = movie.MovieHeight;
    for (std::int32_t n = 0; n < movie.GetFrameCount(); ++n) {
        movie.DecodeFrame(n);
        if (video)
            WriteRgbFrame(movie, video, rgb, o.videoPath);
        if (!o.pngDir.empty() && width > 0 && height > 0) {
            FrameToRgb(movie, rgb);
            const std::string path = FrameFileName(o.pngDir, n);
            pngs.Add(path);
            const std::string why = WritePng(path, rgb.data(), width, height);
            if (!why.empty())
                throw ExportFailure(path + ": " + why);
        }
    }
    if (writeAudio) {
        capture.Finish();
        if (!wav.Finish())
            throw ExportFailure(o.audioPath + ": " + wav.Error());
    }
    if (video == stdout && std::fflush(stdout) != 0)
        throw ExportFailure(std::string("standard output: cannot be written: ") +
                            std::strerror(errno));
    if (video != nullptr && video != stdout && !videoFile.Commit())
        throw ExportFailure(o.videoPath + ": " + videoFile.Error());
    pngs.Keep();
}

} // namespace

int main(int argc, char** argv) {
    std::ios::sync_with_stdio(false);
    std::string error;
    const auto options = ParseExportOptions(argc, argv, error);
    if (!options) {
        std::cerr << "orvane-export: " << error << "\n" << kExportUsage;
        return 2;
    }
    InitAudioTables();
    try {
        Export(*options);
    } catch (const std::exception& e) {
        std::cout.flush();
        std::cerr << "orvane-export: " << options->moviePath << ": " << DescribeMovieError(e)
                  << "\n";
        return 1;
    }
    return 0;
}
