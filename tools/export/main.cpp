// orvane-export: decodes a movie with the player's own decoder, without a
// window or a sound device, and writes what it decodes: the Movie Information
// text, the format as JSON, every frame as raw RGB24 or PNG files, the sound
// as a WAV file.
#include "AudioCapture.h"
#include "ExportOptions.h"
#include "PngWriter.h"
#include "WavWriter.h"

#include "audio/SampleDecoder.h"
#include "container/MovieErrors.h"
#include "container/MovieInfo.h"
#include "container/TVMD.h"
#include "container/VmdLayout.h"

#include <array>
#include <cstdio>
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
void FrameToRgb(const TVMD& movie, std::vector<std::uint8_t>& rgb) {
    std::array<std::uint8_t, 3> lut[256];
    for (std::size_t i = 0; i < 256; ++i)
        lut[i] = movie.Palette->Rgb(i);
    const std::uint8_t* px = movie.FrameBuffer.data();
    rgb.resize(movie.FrameBuffer.size() * 3);
    for (std::size_t i = 0; i < movie.FrameBuffer.size(); ++i) {
        rgb[i * 3] = lut[px[i]][0];
        rgb[i * 3 + 1] = lut[px[i]][1];
        rgb[i * 3 + 2] = lut[px[i]][2];
    }
}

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
        std::cerr << "orvane-export: " << o.moviePath
                  << ": the movie has no sound; no audio written\n";
    }
    const bool writeAudio = wantAudio && movie.HasSound();
    if (o.videoPath.empty() && o.pngDir.empty() && !writeAudio)
        return;

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> video(nullptr, &std::fclose);
    if (!o.videoPath.empty()) {
        if (o.videoPath == "-") {
            video = {stdout, [](std::FILE*) { return 0; }};
        } else {
            video.reset(std::fopen(o.videoPath.c_str(), "wb"));
            if (!video)
                throw ExportFailure(o.videoPath + ": cannot be written");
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
        throw ExportFailure(o.audioPath + ": cannot be written");
    }
    AudioCapture capture([&](const std::uint8_t* data, std::size_t n) { wav.Write(data, n); });
    if (writeAudio) {
        movie.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes, std::uint8_t* data) {
            capture.OnSlice(slot, bytes, data);
        };
    }

    std::vector<std::uint8_t> rgb;
    const int width = movie.MovieWidth;
    const int height = movie.MovieHeight;
    for (std::int32_t n = 0; n < movie.GetFrameCount(); ++n) {
        movie.DecodeFrame(n);
        if (!video && o.pngDir.empty())
            continue;
        FrameToRgb(movie, rgb);
        if (video && !rgb.empty() &&
            std::fwrite(rgb.data(), 1, rgb.size(), video.get()) != rgb.size()) {
            throw ExportFailure(o.videoPath + ": cannot be written");
        }
        if (!o.pngDir.empty() && width > 0 && height > 0) {
            const std::string path = FrameFileName(o.pngDir, n);
            const std::string why = WritePng(path, rgb.data(), width, height);
            if (!why.empty())
                throw ExportFailure(path + ": " + why);
        }
    }
    if (writeAudio) {
        capture.Finish();
        if (!wav.Finish())
            throw ExportFailure(o.audioPath + ": cannot be written");
    }
    if (video && std::fflush(video.get()) != 0)
        throw ExportFailure(o.videoPath + ": cannot be written");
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
