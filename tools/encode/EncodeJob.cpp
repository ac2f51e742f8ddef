#include "EncodeJob.h"

#include "DropInJob.h"
#include "ExactPalette.h"
#include "FrameList.h"
#include "MovieEncoder.h"
#include "OutputFile.h"
#include "PngInput.h"
#include "Quantize.h"
#include "SameFile.h"
#include "WavInput.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace orvane::encode {
namespace {

using namespace orvane::testing;

class EncodeError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

struct Frames {
    int width = 0;
    int height = 0;
    std::vector<Bytes> rgb;
};

// The picture files the command line names (none for raw frames on standard input).
std::vector<std::string> PictureFiles(const EncodeOptions& o) {
    std::vector<std::string> files;
    if (o.rawInput)
        return files;
    std::string error;
    if (!ListFrames(o.frames, files, error))
        throw EncodeError(error);
    return files;
}

Frames ReadPictures(const EncodeOptions& o, const std::vector<std::string>& files) {
    Frames frames;
    if (o.rawInput) {
        frames.width = o.rawWidth;
        frames.height = o.rawHeight;
        const std::size_t bytes =
            static_cast<std::size_t>(o.rawWidth) * static_cast<std::size_t>(o.rawHeight) * 3;
        for (;;) {
            Bytes frame(bytes);
            const std::size_t got = std::fread(frame.data(), 1, bytes, stdin);
            if (got == 0 && std::feof(stdin))
                break;
            if (got != bytes) {
                throw EncodeError(
                    "standard input: " +
                    std::string(std::ferror(stdin)
                                    ? std::strerror(errno)
                                    : "ends inside frame " + std::to_string(frames.rgb.size())) +
                    " (frames of " + std::to_string(o.rawWidth) + "x" +
                    std::to_string(o.rawHeight) + " RGB24 expected)");
            }
            frames.rgb.push_back(std::move(frame));
        }
        if (frames.rgb.empty())
            throw EncodeError("standard input: no frames");
        return frames;
    }
    std::string error;
    for (const std::string& file : files) {
        RgbImage image;
        if (!ReadPng(file, image, error))
            throw EncodeError(file + ": " + error);
        if (frames.rgb.empty()) {
            frames.width = image.width;
            frames.height = image.height;
        } else if (image.width != frames.width || image.height != frames.height) {
            throw EncodeError(file + ": the picture is " + std::to_string(image.width) + "x" +
                              std::to_string(image.height) + ", the first frame " +
                              std::to_string(frames.width) + "x" + std::to_string(frames.height));
        }
        frames.rgb.push_back(std::move(image.rgb));
    }
    return frames;
}

SoundLayout DefaultLayout(const WavSound& wav) {
    if (wav.channels == 1)
        return wav.bits == 8 ? SoundLayout::Mono8 : SoundLayout::Mono16;
    return wav.bits == 8 ? SoundLayout::Stereo8 : SoundLayout::Stereo16;
}

const char* LayoutName(SoundLayout layout) {
    switch (layout) {
    case SoundLayout::Mono8:
        return "mono 8-bit";
    case SoundLayout::Mono16:
        return "mono 16-bit";
    case SoundLayout::Stereo8:
        return "stereo 8-bit";
    case SoundLayout::Stereo16:
        return "stereo 16-bit";
    case SoundLayout::Interleaved16:
        return "interleaved 16-bit";
    default:
        return "none";
    }
}

// The WAV's samples with the layout's channel count: mono is doubled,
// stereo mixed down.
std::vector<std::int16_t> ToChannels(const WavSound& wav, int channels) {
    if (wav.channels == channels)
        return wav.samples;
    std::vector<std::int16_t> out;
    if (channels == 2) {
        out.reserve(wav.samples.size() * 2);
        for (std::int16_t s : wav.samples)
            out.insert(out.end(), {s, s});
    } else {
        for (std::size_t i = 0; i + 1 < wav.samples.size(); i += 2)
            out.push_back(static_cast<std::int16_t>((wav.samples[i] + wav.samples[i + 1]) / 2));
    }
    return out;
}

// Chooses the slice size for the frame rate and fills in the sound.
void SetUpSound(const EncodeOptions& o, MovieInput& input, std::FILE* log) {
    WavSound wav;
    std::string error;
    if (!ReadWav(o.audioPath, wav, error))
        throw EncodeError(o.audioPath + ": " + error);
    if (wav.sampleRate > 65535 || wav.sampleRate == 22222)
        throw EncodeError(o.audioPath + ": a movie cannot store the sample rate " +
                          std::to_string(wav.sampleRate) + " Hz" +
                          (wav.sampleRate == 22222 ? " (the player takes it for 22050 Hz)" : ""));
    const SoundLayout layout = o.sound.value_or(DefaultLayout(wav));
    const long perSlice = std::max(1L, std::lround(wav.sampleRate / o.fps));
    // Interleaved slices count the samples of both channels.
    const long sliceSize = layout == SoundLayout::Interleaved16 ? 2 * perSlice : perSlice;
    if (sliceSize > 32767)
        throw EncodeError("--fps " + std::to_string(o.fps) + " is too slow for " +
                          std::to_string(wav.sampleRate) + " Hz sound (slices of " +
                          std::to_string(sliceSize) + " samples; 32767 at most)");
    input.sound = {layout,
                   static_cast<std::uint16_t>(wav.sampleRate),
                   static_cast<std::uint16_t>(sliceSize),
                   static_cast<std::uint16_t>(o.ringSlices),
                   0,
                   {}};
    input.samples = ToChannels(wav, ChannelsOf(layout));
    std::fprintf(log, "orvane-encode: sound %u Hz %s, %ld samples a slice: %.3f frames a second\n",
                 wav.sampleRate, LayoutName(layout), perSlice,
                 static_cast<double>(wav.sampleRate) / static_cast<double>(perSlice));
}

// Signal-to-noise ratio of the decoded sound against the input, in dB.
double SoundSnr(const MovieInput& input, const Bytes& decoded) {
    const bool sixteen = input.sound.layout == SoundLayout::Mono16 ||
                         input.sound.layout == SoundLayout::Stereo16 ||
                         input.sound.layout == SoundLayout::Interleaved16;
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < input.samples.size(); ++i) {
        const double out = sixteen
                               ? static_cast<std::int16_t>(decoded[2 * i] | decoded[2 * i + 1] << 8)
                               : (decoded[i] - 128) * 256.0;
        const double in = input.samples[i];
        signal += in * in;
        noise += (in - out) * (in - out);
    }
    if (noise == 0)
        return INFINITY;
    return 10 * std::log10(signal / noise);
}

// Peak signal-to-noise ratio of the pictures as shown against the input, or
// infinity when they are the same.
double PictureAccuracy(const Frames& frames, const PalettedFrames& paletted) {
    double noise = 0;
    for (std::size_t f = 0; f < frames.rgb.size(); ++f) {
        const Bytes& rgb = frames.rgb[f];
        const Palette& pal = paletted.palettes[f];
        const Bytes& px = paletted.pictures[f].pixels;
        for (std::size_t p = 0; p < px.size(); ++p)
            for (std::size_t c = 0; c < 3; ++c) {
                const double d =
                    rgb[3 * p + c] - static_cast<std::uint8_t>(pal[3 * std::size_t{px[p]} + c] * 4);
                noise += d * d;
            }
    }
    if (noise == 0)
        return INFINITY;
    const double samples =
        static_cast<double>(frames.rgb.size()) * static_cast<double>(frames.rgb[0].size());
    return 10 * std::log10(255.0 * 255.0 * samples / noise);
}

void Encode(const EncodeOptions& o, std::FILE* log) {
    if (!o.like.empty()) {
        // Before any work: the movie can be written, and it is none of the inputs.
        std::vector<std::string> inputs = o.frames;
        inputs.push_back(o.like);
        for (const std::string* also : {&o.subtitles, &o.audioPath})
            if (!also->empty())
                inputs.push_back(*also);
        if (auto distinct = CheckNotAnInput(o.output, inputs); !distinct)
            throw EncodeError(distinct.Error().Message());
        OutputFile out;
        if (auto opened = out.Open(o.output); !opened)
            throw EncodeError(opened.Error().Message());
        const DropInResult dropIn = MakeDropInMovie(o);
        if (auto written = out.Write(dropIn.file.data(), dropIn.file.size()); !written)
            throw EncodeError(written.Error().Message());
        if (auto committed = out.Commit(); !committed)
            throw EncodeError(committed.Error().Message());
        std::fputs(dropIn.report.c_str(), log);
        return;
    }
    const bool terminal = ::isatty(::fileno(log)) != 0;
    // Before any work: the movie can be written, and it is none of the inputs.
    const std::vector<std::string> pictureFiles = PictureFiles(o);
    std::vector<std::string> inputs = pictureFiles;
    if (!o.audioPath.empty())
        inputs.push_back(o.audioPath);
    if (auto distinct = CheckNotAnInput(o.output, inputs); !distinct)
        throw EncodeError(distinct.Error().Message());
    OutputFile out;
    if (auto opened = out.Open(o.output); !opened)
        throw EncodeError(opened.Error().Message());
    const Frames frames = ReadPictures(o, pictureFiles);

    MovieInput input;
    input.width = frames.width;
    input.height = frames.height;
    if (!o.audioPath.empty())
        SetUpSound(o, input, log);
    const std::size_t movieFrames =
        FramesForSound(input.sound, input.samples.size(), frames.rgb.size());
    if (movieFrames > 65535)
        throw EncodeError("the movie would have " + std::to_string(movieFrames) +
                          " frames; it can hold 65535");

    std::size_t tooMany = 0;
    auto paletted = MakeExactPalettes(frames.rgb, frames.width, frames.height, &tooMany);
    if (!paletted) {
        std::fprintf(log,
                     "orvane-encode: frame %zu has more than 256 colours: making palettes with "
                     "libimagequant%s\n",
                     tooMany, o.dither ? ", dithered" : "");
        paletted.emplace();
        std::string error;
        if (!QuantizeFrames(frames.rgb, frames.width, frames.height, {o.dither}, *paletted, error))
            throw EncodeError(error);
    }
    const double picturePsnr = PictureAccuracy(frames, *paletted);
    input.pictures = std::move(paletted->pictures);
    input.palettes = std::move(paletted->palettes);

    EncodeSettings settings;
    if (terminal)
        settings.progress = [log](std::size_t done, std::size_t all) {
            if (done % 16 == 0 || done == all)
                std::fprintf(log, "\rorvane-encode: frame %zu of %zu", done, all);
            if (done == all)
                std::fputc('\n', log);
        };
    const EncodedMovie movie = EncodeMovie(input, settings);
    if (auto written = out.Write(movie.file.data(), movie.file.size()); !written)
        throw EncodeError(written.Error().Message());
    if (auto committed = out.Commit(); !committed)
        throw EncodeError(committed.Error().Message());

    const EncodeStats& s = movie.stats;
    std::fprintf(log,
                 "orvane-encode: %s: %zu bytes, %zu frames of %dx%d (%zu without a video part, "
                 "%zu palette changes), video %zu bytes, sound %zu bytes\n",
                 o.output.c_str(), movie.file.size(), s.frames, frames.width, frames.height,
                 s.framesWithoutVideo, s.paletteChanges, s.videoBytes, s.audioBytes);
    if (std::isinf(picturePsnr))
        std::fprintf(log, "orvane-encode: pictures exact\n");
    else
        std::fprintf(log, "orvane-encode: pictures %.2f dB PSNR against the input\n", picturePsnr);
    if (input.sound.layout != SoundLayout::None) {
        const double snr = SoundSnr(input, movie.decodedSound);
        if (std::isinf(snr))
            std::fprintf(log, "orvane-encode: sound exact, %zu silent slices\n", s.silentSlices);
        else
            std::fprintf(log,
                         "orvane-encode: sound %.2f dB SNR against the input, %zu silent "
                         "slices\n",
                         snr, s.silentSlices);
    }
}

} // namespace

int RunEncode(const EncodeOptions& options, std::FILE* log) {
    try {
        Encode(options, log);
        return 0;
    } catch (const EncodeError& e) {
        std::fprintf(log, "orvane-encode: %s\n", e.what());
    } catch (const std::bad_alloc&) {
        std::fprintf(log, "orvane-encode: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(log, "orvane-encode: %s\n", e.what());
    }
    return 1;
}

} // namespace orvane::encode
