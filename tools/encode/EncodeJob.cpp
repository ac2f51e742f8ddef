#include "EncodeJob.h"

#include "DropInJob.h"
#include "EncodeReport.h"
#include "ExactPalette.h"
#include "Fidelity.h"
#include "FitPicture.h"
#include "FrameList.h"
#include "MovieEncoder.h"
#include "MovieInputs.h"
#include "OriginalMovie.h"
#include "OutputFile.h"
#include "PngInput.h"
#include "Quantize.h"
#include "SameFile.h"
#include "ShownText.h"
#include "WavInput.h"

#include "container/MovieLimits.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <unistd.h>

namespace orvane::encode {
namespace {

using namespace orvane::encoder;

struct Frames {
    int width = 0;
    int height = 0;
    std::vector<HeldPicture> pictures;
    std::string firstTransparent; // the first picture with transparent pixels
};

// The pictures the command line names, and their size, before any pixel is read.
struct PictureSource {
    std::vector<std::string> files; // empty for raw frames on standard input
    int width = 0;                  // of the input pictures
    int height = 0;
};

Result<PictureSource> ListPictures(const EncodeOptions& o) {
    PictureSource src;
    if (o.rawInput) {
        src.width = o.rawWidth;
        src.height = o.rawHeight;
        return src;
    }
    auto files = ListFrames(o.frames);
    if (!files)
        return files.Error();
    src.files = std::move(*files);
    if (src.files.size() > kMaxFieldU16)
        return Failure("the movie would have " + std::to_string(src.files.size()) +
                       " frames; it can hold " + std::to_string(kMaxFieldU16));
    return src;
}

// The size of the first picture file, from its header.
Result<> ReadPictureSize(PictureSource& src) {
    if (src.files.empty())
        return {};
    const auto size = ReadPngSize(src.files.front());
    if (!size)
        return size.Error();
    src.width = size->width;
    src.height = size->height;
    return {};
}

Result<Frames> ReadPictures(const EncodeOptions& o, const PictureSource& src, int movieW,
                            int movieH) {
    Frames frames;
    frames.width = movieW;
    frames.height = movieH;
    // A picture of the movie's size is passed on as it is, without a copy.
    const auto fit = [movieW, movieH](Bytes rgb, int w, int h) {
        if (w == movieW && h == movieH)
            return rgb;
        return ScaleToFit(rgb, w, h, movieW, movieH);
    };
    if (o.rawInput) {
        const std::size_t bytes =
            static_cast<std::size_t>(o.rawWidth) * static_cast<std::size_t>(o.rawHeight) * 3;
        for (;;) {
            Bytes frame(bytes);
            const std::size_t got = std::fread(frame.data(), 1, bytes, stdin);
            if (got == 0 && std::feof(stdin))
                break;
            if (got != bytes) {
                return Failure("standard input: " +
                               std::string(std::ferror(stdin)
                                               ? std::strerror(errno)
                                               : "ends inside frame " +
                                                     std::to_string(frames.pictures.size())) +
                               " (frames of " + std::to_string(o.rawWidth) + "x" +
                               std::to_string(o.rawHeight) + " RGB24 expected)");
            }
            if (frames.pictures.size() == kMaxFieldU16)
                return Failure("standard input: more than " + std::to_string(kMaxFieldU16) +
                               " frames; a movie can hold " + std::to_string(kMaxFieldU16));
            frames.pictures.push_back(
                HeldPicture::Hold(fit(std::move(frame), o.rawWidth, o.rawHeight)));
        }
        if (frames.pictures.empty())
            return Failure("standard input: no frames");
        return frames;
    }
    const auto read = [srcW = src.width, srcH = src.height, movieW, movieH,
                       fit](const std::string& file) -> Result<RgbImage> {
        auto png = ReadPng(file, kMaxFramePixels);
        if (!png)
            return png.Error();
        RgbImage& image = *png;
        if (image.width != srcW || image.height != srcH) {
            return Failure(file + ": the picture is " + std::to_string(image.width) + "x" +
                           std::to_string(image.height) + ", the first frame " +
                           std::to_string(srcW) + "x" + std::to_string(srcH));
        }
        image.rgb = fit(std::move(image.rgb), image.width, image.height);
        image.width = movieW;
        image.height = movieH;
        return png;
    };
    std::uint64_t heldColourBytes = 0;
    for (const std::string& file : src.files) {
        auto png = read(file);
        if (!png)
            return png.Error();
        if (png->transparent && frames.firstTransparent.empty())
            frames.firstTransparent = file;
        HeldPicture held = HeldPicture::Hold(std::move(png->rgb));
        if (!held.Indexed()) {
            const std::uint64_t bytes = 3 * std::uint64_t{held.Pixels()};
            // A long movie of many colours is never held whole.
            if (heldColourBytes + bytes <= o.heldColourBytes) {
                heldColourBytes += bytes;
            } else {
                // Read again when needed, as it was read now.
                held = HeldPicture::Reloaded(held.Pixels(), [read, file] {
                    auto again = read(file);
                    if (!again)
                        throw std::runtime_error(again.Error().Message() +
                                                 " (it changed while the movie was made)");
                    return std::move(again->rgb);
                });
            }
        }
        frames.pictures.push_back(std::move(held));
    }
    return frames;
}

SoundLayout DefaultLayout(const WavSound& wav) {
    if (wav.channels == 1)
        return wav.bits == 8 ? SoundLayout::Mono8 : SoundLayout::Mono16;
    return wav.bits == 8 ? SoundLayout::Stereo8 : SoundLayout::Stereo16;
}

// The WAV's samples with the layout's channel count: mono is doubled,
// stereo mixed down, in place.
std::vector<std::int16_t> ToChannels(WavSound&& wav, int channels) {
    std::vector<std::int16_t> out = std::move(wav.samples);
    if (wav.channels == channels)
        return out;
    const std::size_t n = out.size();
    if (channels == 2) {
        out.resize(n * 2);
        for (std::size_t i = n; i-- > 0;)
            out[2 * i] = out[2 * i + 1] = out[i];
    } else {
        for (std::size_t i = 0; i + 1 < n; i += 2)
            out[i / 2] = static_cast<std::int16_t>((out[i] + out[i + 1]) / 2);
        out.resize(n / 2);
    }
    return out;
}

// The sound's format: the original's with --like, else from the WAV file and
// the frame rate.
Result<SoundFormat> ChooseSound(const EncodeOptions& o, const std::optional<OriginalShape>& like,
                                const WavSound& wav) {
    if (wav.sampleRate > 65535 || wav.sampleRate == kRateReadAs22050)
        return Failure(
            o.audioPath + ": a movie cannot store the sample rate " +
            std::to_string(wav.sampleRate) + " Hz" +
            (wav.sampleRate == kRateReadAs22050 ? " (the player takes it for 22050 Hz)" : ""));
    if (like) {
        if (like->sound.layout == SoundLayout::None)
            return Failure(o.likePath + ": the original has no sound: give no --audio");
        if (wav.sampleRate != like->playedRate)
            return Failure(o.audioPath + ": the sound is " + std::to_string(wav.sampleRate) +
                           " Hz; " + o.likePath + " plays at " + std::to_string(like->playedRate) +
                           " Hz (resample it first)");
        return like->sound;
    }
    const SoundLayout layout = o.sound.value_or(DefaultLayout(wav));
    const long perSlice = std::max(1L, std::lround(wav.sampleRate / o.fps));
    // Interleaved slices count the samples of both channels.
    const long sliceSize = layout == SoundLayout::Interleaved16 ? 2 * perSlice : perSlice;
    if (sliceSize > 32767)
        return Failure("--fps " + std::to_string(o.fps) + " is too slow for " +
                       std::to_string(wav.sampleRate) + " Hz sound (slices of " +
                       std::to_string(sliceSize) + " samples; 32767 at most)");
    return SoundFormat{layout,
                       static_cast<std::uint16_t>(wav.sampleRate),
                       static_cast<std::uint16_t>(sliceSize),
                       static_cast<std::uint16_t>(o.ringSlices),
                       0,
                       {}};
}

// Reads the WAV file and fills in the sound. The movie's shape is checked
// from the WAV's header, before its data is read.
Result<> SetUpSound(const EncodeOptions& o, const std::optional<OriginalShape>& like,
                    std::size_t pictures, MovieInput& input) {
    const auto check = [&](const WavSound& shape, std::uint64_t samples) -> Result<> {
        const auto sound = ChooseSound(o, like, shape);
        if (!sound)
            return sound.Error();
        const std::uint64_t perChannel = samples / static_cast<std::uint64_t>(shape.channels);
        const std::uint64_t values =
            perChannel * static_cast<std::uint64_t>(ChannelsOf(sound->layout));
        // Far more than a movie can hold is refused without counting frames.
        const std::size_t frames =
            values > (std::uint64_t{1} << 40)
                ? kMaxFieldU16 + 1u
                : FramesForSound(*sound, static_cast<std::size_t>(values), pictures);
        if (auto fits = CheckShape(input.width, input.height, frames, *sound); !fits)
            return Failure(o.audioPath + ": " + fits.Error().Message());
        return {};
    };
    auto wav = ReadWav(o.audioPath, check);
    if (!wav)
        return wav.Error();
    const auto sound = ChooseSound(o, like, *wav);
    if (!sound)
        return sound.Error();
    input.sound = *sound;
    input.samples = ToChannels(std::move(*wav), ChannelsOf(input.sound.layout));
    return {};
}

// Before any work: the movie is none of the inputs (nor the disc image an
// original is in), is not inside an image, and can be written.
Result<> OpenOutput(const EncodeOptions& o, const std::vector<std::string>& inputs,
                    OutputFile& out) {
    if (auto distinct = CheckOutputAgainstInputs(o.output, inputs); !distinct)
        return distinct;
    return out.Open(o.output);
}

// --like with only --subtitles, only --audio or only FRAMES: a drop-in copy
// of the original that keeps its parts where nothing replaces them.
Result<> EncodeDropIn(const EncodeOptions& o, std::FILE* log) {
    // Its inputs: the original, the picture files (not their folder), the
    // subtitles, the sound.
    std::vector<std::string> inputs;
    if (!o.frames.empty()) {
        auto listed = ListFrames(o.frames);
        if (!listed)
            return listed.Error();
        inputs = std::move(*listed);
    }
    inputs.push_back(o.likePath);
    for (const std::string* also : {&o.subtitles, &o.audioPath})
        if (!also->empty())
            inputs.push_back(*also);
    OutputFile out;
    if (auto opened = OpenOutput(o, inputs, out); !opened)
        return opened;
    const auto report = WriteDropInMovie(o, out);
    if (!report)
        return report.Error();
    if (auto committed = out.Commit(); !committed)
        return committed;
    std::fputs(report->c_str(), log);
    return {};
}

struct MovieSize {
    int width = 0;
    int height = 0;
};

// The movie's picture size: the pictures' own, or the original's with
// --like, which pictures of another size take only with --scale-to-fit.
Result<MovieSize> ChooseMovieSize(const EncodeOptions& o, const std::optional<OriginalShape>& like,
                                  const PictureSource& source, const std::string& firstName) {
    const int width = source.width;
    const int height = source.height;
    if (!like || (like->width == width && like->height == height))
        return MovieSize{width, height};
    if (!o.scaleToFit)
        return Failure(firstName + ": the picture is " + std::to_string(width) + "x" +
                       std::to_string(height) + ", " + o.likePath + " " +
                       std::to_string(like->width) + "x" + std::to_string(like->height) +
                       " (--scale-to-fit scales it)");
    if (std::uint64_t{static_cast<unsigned>(width)} * static_cast<unsigned>(height) >
        kMaxFramePixels)
        return Failure(firstName + ": the picture is too large (" + std::to_string(width) + "x" +
                       std::to_string(height) + ")");
    return MovieSize{like->width, like->height};
}

// The pictures with their palettes: exact ones when no frame has more than
// 256 colours, else libimagequant's. The colour pictures are handed over and
// freed as they are used: the movie is built from the paletted ones.
Result<PalettedFrames> ToPalettes(Frames& frames, bool dither, std::FILE* log) {
    const auto tooMany = FirstFrameOfManyColours(frames.pictures);
    if (!tooMany) // then every frame has an exact palette
        return MakeExactPalettes(std::move(frames.pictures), frames.width, frames.height).value();
    std::fprintf(log,
                 "orvane-encode: frame %zu has more than 256 colours: making palettes with "
                 "libimagequant%s\n",
                 *tooMany, dither ? ", dithered" : "");
    return QuantizeFrames(std::move(frames.pictures), frames.width, frames.height, {dither});
}

// Encodes the movie into `out` as it is laid out, never whole in memory, and
// commits it; with a progress line when `log` is a terminal.
Result<EncodedMovie> WriteMovie(const MovieInput& input, const std::string& outputName,
                                OutputFile& out, std::FILE* log) {
    EncodeSettings settings;
    if (::isatty(::fileno(log)) != 0)
        settings.progress = [log](std::size_t done, std::size_t all) {
            if (done % 16 == 0 || done == all)
                std::fprintf(log, "\rorvane-encode: frame %zu of %zu", done, all);
            if (done == all)
                std::fputc('\n', log);
        };
    EncodedMovie movie;
    Result<> written;
    const auto encoded = EncodeMovieTo(
        input, settings,
        [&](const std::uint8_t* data, std::size_t n) {
            written = out.Write(data, n);
            return static_cast<bool>(written);
        },
        movie);
    if (!written)
        return written.Error();
    if (!encoded)
        return Failure(outputName + ": " + encoded.Error().Message());
    if (auto committed = out.Commit(); !committed)
        return committed.Error();
    return movie;
}

// Every limit is checked from the headers before a picture or a sample is
// read, and the output opened before any work.
Result<> Encode(const EncodeOptions& o, std::FILE* log) {
    if (o.KeepsOriginalParts())
        return EncodeDropIn(o, log);
    auto listed = ListPictures(o);
    if (!listed)
        return listed.Error();
    PictureSource& source = *listed;
    std::vector<std::string> inputs = source.files;
    if (!o.audioPath.empty())
        inputs.push_back(o.audioPath);
    if (!o.likePath.empty())
        inputs.push_back(o.likePath);
    OutputFile out;
    if (auto opened = OpenOutput(o, inputs, out); !opened)
        return opened;

    std::optional<OriginalShape> like;
    if (!o.likePath.empty()) {
        auto shape = ReadOriginalShape(o.likePath);
        if (!shape)
            return shape.Error();
        like = std::move(*shape);
    }
    if (auto sized = ReadPictureSize(source); !sized)
        return sized;
    const std::string firstName = o.rawInput ? "standard input" : source.files.front();
    const auto size = ChooseMovieSize(o, like, source, firstName);
    if (!size)
        return size.Error();
    const std::size_t pictureCount = o.rawInput ? 1 : source.files.size();
    if (auto shape = CheckShape(size->width, size->height, pictureCount, {}); !shape)
        return Failure(firstName + ": " + shape.Error().Message());

    MovieInput input;
    input.width = size->width;
    input.height = size->height;
    if (!o.audioPath.empty()) {
        if (auto sound = SetUpSound(o, like, pictureCount, input); !sound)
            return sound;
    } else if (like && like->sound.layout != SoundLayout::None) {
        // The original's sound shape is kept; with no sound given, it is silent.
        input.sound = like->sound;
    }

    auto read = ReadPictures(o, source, size->width, size->height);
    if (!read)
        return read.Error();
    Frames& frames = *read;
    if (!frames.firstTransparent.empty())
        std::fprintf(log,
                     "orvane-encode: note: %s: transparent pixels become black (a movie has no "
                     "transparency)\n",
                     ShownText(frames.firstTransparent).c_str());
    const std::size_t movieFrames =
        FramesForSound(input.sound, input.samples.size(), frames.pictures.size());
    if (auto shape = CheckShape(size->width, size->height, movieFrames, input.sound); !shape)
        return shape;

    const std::size_t picturesRead = frames.pictures.size();
    auto paletted = ToPalettes(frames, o.dither, log);
    if (!paletted)
        return paletted.Error();
    const WorstFrame worst = FindWorstFrame(*paletted);
    input.pictures = std::move(paletted->pictures);
    input.palettes = std::move(paletted->palettes);

    const auto movie = WriteMovie(input, o.output, out, log);
    if (!movie)
        return movie.Error();
    ReportMade({o, like, source.width, source.height, size->width, size->height, picturesRead,
                input, *movie, worst},
               log);
    return {};
}

} // namespace

int RunEncode(const EncodeOptions& options, std::FILE* log) {
    try {
        const auto encoded = Encode(options, log);
        if (encoded)
            return 0;
        std::fprintf(log, "orvane-encode: %s\n", ShownText(encoded.Error().Message()).c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(log, "orvane-encode: out of memory\n");
    } catch (const std::exception& e) {
        std::fprintf(log, "orvane-encode: %s\n", ShownText(e.what()).c_str());
    }
    return 1;
}

} // namespace orvane::encode
