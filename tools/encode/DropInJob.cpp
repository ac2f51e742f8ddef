/*
 * Writes a drop-in replacement for an original movie in one of three ways, chosen by
 * WriteDropInMovie: a dub when a sound file is given, burnt subtitles when a subtitle file is
 * given, and new pictures otherwise. Subtitled and Redrawn give MakeDropIn a per-frame callback
 * that changes some frames and leaves the rest, and every sound part, as they are. Dubbed instead
 * encodes the whole movie again from the original's pictures and palettes with the new sound. Each
 * path streams its bytes to the output through SinkInto and returns a report comparing the new
 * size with the original's.
 */
#include "DropInJob.h"

#include "DropIn.h"
#include "ExactPalette.h"
#include "Fidelity.h"
#include "FitPicture.h"
#include "FrameList.h"
#include "MovieEncoder.h"
#include "OriginalMovie.h"
#include "OutputFile.h"
#include "PngInput.h"
#include "Quantize.h"
#include "WavInput.h"

#include "container/MovieLimits.h"
#include "subtitles/CueBurner.h"

#include <cmath>
#include <cstdio>

namespace orvane::encode {

namespace {

// A warning when the new movie is more than half as large again as the
// original: a drop-in grows by what its changes take, which is seldom that much.
std::string Growth(const EncodeOptions& o, long long before, long long after) {
    // Empty unless after exceeds 1.5 times before, tested in integers as 2 x after > 3 x before.
    // For 1000 bytes, a new size of 1500 gives no warning and 1501 gives one.
    if (before <= 0 || 2 * after <= 3 * before)
        return {};
    // snprintf cuts the line to fit the buffer when the paths are long.
    char line[320];
    std::snprintf(line, sizeof line,
                  "orvane-encode: warning: %s is %.0f %% larger than %s: the changes cover much "
                  "of the picture\n",
                  o.output.c_str(),
                  100.0 * static_cast<double>(after - before) / static_cast<double>(before),
                  o.likePath.c_str());
    return line;
}

// The movie's bytes go to `out` as they are laid out; `written` keeps the
// reason the first refused piece was refused.
encoder::MovieWriter::ByteSink SinkInto(OutputFile& out, Result<>& written) {
    // out and written are captured by reference, so both must outlive every call of the sink;
    // written holds the latest write's result.
    return [&out, &written](const std::uint8_t* data, std::size_t n) {
        written = out.Write(data, n);
        return static_cast<bool>(written);
    };
}

// The summary line: the size against the original's, and what was kept.
std::string Summary(const EncodeOptions& o, const encoder::OriginalFrames& original,
                    const encoder::DropInStats& stats, std::size_t fileSize, const char* changed) {
    // The sizes are signed so the difference can be negative; with before at 0, the percentage is
    // printed as 0.
    const auto before = static_cast<long long>(original.FileSize());
    const auto after = static_cast<long long>(fileSize);
    char line[640];
    std::snprintf(
        line, sizeof line,
        "orvane-encode: %s: %lld bytes, %+lld (%+.2f %%) against %s; %zu frames of %dx%d, %zu "
        "%s (%zu video parts kept, %zu made, %zu with a palette); sound parts copied as "
        "they are\n",
        o.output.c_str(), after, after - before,
        before > 0 ? 100.0 * static_cast<double>(after - before) / static_cast<double>(before)
                   : 0.0,
        o.likePath.c_str(), stats.frames, original.Width(), original.Height(), stats.framesChanged,
        changed, stats.videoPartsKept, stats.videoPartsMade, stats.paletteParts);
    // The growth warning, when there is one, follows as a second line.
    return line + Growth(o, before, after);
}

Result<std::string> Subtitled(const EncodeOptions& o, OutputFile& out) {
    auto loaded = subtitles::SubtitleTrack::Load(o.subtitles);
    if (!loaded)
        return loaded.Error();
    subtitles::SubtitleTrack& track = **loaded;
    // The same original is opened twice: scan is read through for the cue pass, while opened is
    // not read here and goes to MakeDropIn.
    auto scan = encoder::OriginalFrames::Open(o.likePath);
    if (!scan)
        return scan.Error();
    auto opened = encoder::OriginalFrames::Open(o.likePath);
    if (!opened)
        return opened.Error();
    auto& original = *opened;
    const int w = original->Width(), h = original->Height();
    // The track is checked against the movie's width and height before any frame is read.
    if (auto within = track.CheckLimits(w, h); !within)
        return within.Error();
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    subtitles::CueBurner burner(track, w, h, original->Rate());
    // Every frame is scanned first, so each cue run and the entries it uses are known before frame
    // 0 is burnt.
    for (std::size_t n = 0; n < (*scan)->FrameCount(); ++n) {
        if (auto next = (*scan)->Next(); !next)
            return next.Error();
        burner.Scan(n, std::span<const std::uint8_t>((*scan)->Pixels(), pixels));
    }
    encoder::DropInStats stats;
    Result<> written;
    auto size =
        encoder::MakeDropIn(*original,
                            [&](std::size_t n, encoder::Picture& p, encoder::Palette& palette) {
                                // Burn's result tells MakeDropIn whether frame n was changed.
                                return burner.Burn(n, p.pixels, palette);
                            },
                            stats, SinkInto(out, written), {{}, encoder::kMaxMovieBytes, o.output});
    // A refused write is reported before MakeDropIn's own failure, since it names why the output
    // stopped.
    if (!written)
        return written.Error();
    if (!size)
        return size.Error();
    // The callback can only return a bool, so a failure inside the burner is collected afterwards
    // through Burnt.
    if (auto burnt = burner.Burnt(); !burnt)
        return burnt.Error();
    std::string report = Summary(o, *original, stats, *size, "with text");
    if (burner.Runs().empty()) {
        report += "orvane-encode: no cue falls on a frame of the movie; it is unchanged\n";
    }
    for (const std::string& l : burner.Report()) {
        report += "orvane-encode: " + l + "\n";
    }
    return report;
}

// The original with new pictures from frame --first (0 when not given) on;
// its other frames and its sound parts are kept.
Result<std::string> Redrawn(const EncodeOptions& o, OutputFile& out) {
    // Without --first, the pictures replace frames from 0 on.
    const std::size_t first = o.first.value_or(0);
    auto opened = encoder::OriginalFrames::Open(o.likePath);
    if (!opened)
        return opened.Error();
    auto& original = *opened;
    const int w = original->Width(), h = original->Height();
    auto listed = ListFrames(o.frames);
    if (!listed)
        return listed.Error();
    const std::vector<std::string> files = std::move(*listed);
    const std::size_t frames = original->FrameCount();
    // Without --first, more pictures than frames is refused with a pointer to --audio. With
    // --first, the check below reports pictures going past the last frame instead.
    if (!o.first && files.size() > frames) {
        return Failure(o.likePath + " has " + std::to_string(frames) + " frames, " +
                       std::to_string(files.size()) +
                       " pictures are more: the original's sound is kept as it is; "
                       "give --audio DUB.wav for a new sound as long as they are");
    }
    // With 100 frames, first at 90 and 12 pictures, 90 + 12 = 102 > 100, so the job is refused.
    if (first + files.size() > frames) {
        return Failure(o.likePath + " has " + std::to_string(frames) +
                       " frames: " + std::to_string(files.size()) + " pictures from frame " +
                       std::to_string(first) + " go past its last");
    }
    std::vector<encoder::HeldPicture> pictures;
    std::string scaledFrom; // the size of the first picture scaled to fit, if any
    for (const std::string& file : files) {
        // kMaxFramePixels bounds the size of each PNG read.
        auto read = ReadPng(file, kMaxFramePixels);
        if (!read)
            return read.Error();
        RgbImage& image = *read;
        if (image.width != w || image.height != h) {
            const std::string size =
                std::to_string(image.width) + "x" + std::to_string(image.height);
            if (!o.scaleToFit) {
                return Failure(file + ": the picture is " + size + ", " + o.likePath + " " +
                               std::to_string(w) + "x" + std::to_string(h) +
                               " (--scale-to-fit scales it)");
            }
            image.rgb = ScaleToFit(image.rgb, image.width, image.height, w, h);
            // Only the first scaled picture's size is kept, for the report.
            if (scaledFrom.empty())
                scaledFrom = size;
        }
        pictures.push_back(encoder::HeldPicture::Hold(std::move(image.rgb)));
    }
    // The colour pictures are handed over and freed as they are used.
    const bool exact = !encoder::FirstFrameOfManyColours(pictures);
    std::optional<encoder::PalettedFrames> paletted;
    if (exact) {
        // pictures is moved from here and on the quantize path, so it must not be read after this
        // point.
        paletted = encoder::MakeExactPalettes(std::move(pictures), w, h);
    } else {
        auto quantized = QuantizeFrames(std::move(pictures), w, h, {o.dither});
        if (!quantized)
            return quantized.Error();
        paletted = std::move(*quantized);
    }
    const WorstFrame worst = FindWorstFrame(paletted.value());
    encoder::DropInStats stats;
    Result<> written;
    auto size =
        encoder::MakeDropIn(*original,
                            [&](std::size_t n, encoder::Picture& p, encoder::Palette& palette) {
                                // Frames outside first to first + files.size() - 1 stay the
                                // original's; frame n takes picture n - first and its palette.
                                if (n < first || n >= first + files.size()) {
                                    return false;
                                }
                                p = paletted->pictures[n - first];
                                palette = paletted->palettes[n - first];
                                return true;
                            },
                            stats, SinkInto(out, written), {{}, encoder::kMaxMovieBytes, o.output});
    if (!written)
        return written.Error();
    if (!size)
        return size.Error();
    std::string report = Summary(o, *original, stats, *size, "changed");
    report += "orvane-encode: frames " + std::to_string(first) + "-" +
              std::to_string(first + files.size() - 1) + " are the pictures given" +
              (exact ? ", exactly" : ", mapped to 256 colours with libimagequant");
    if (!scaledFrom.empty())
        report +=
            ", scaled from " + scaledFrom + " to " + std::to_string(w) + "x" + std::to_string(h);
    report += "\n";
    // An infinite PSNR means every frame matched its input. worst.frame counts from the first
    // picture, hence first + worst.frame.
    if (std::isinf(worst.psnr)) {
        report += "orvane-encode: pictures exact\n";
    } else {
        char line[160];
        std::snprintf(line, sizeof line,
                      "orvane-encode: pictures %.2f dB PSNR against the input at worst (frame "
                      "%zu)\n",
                      worst.psnr, first + worst.frame);
        report += line;
    }
    return report;
}

// The original's pictures, exactly, with new sound in the original's layout,
// rate, slices and ring: a dub. The sound is cut, or ended with silence, to
// the original's length.
Result<std::string> Dubbed(const EncodeOptions& o, OutputFile& out) {
    const auto shape = encoder::ReadOriginalShape(o.likePath);
    if (!shape)
        return shape.Error();
    // A movie without sound has no sound layout for the new sound to take.
    if (shape->sound.layout == encoder::SoundLayout::None) {
        return Failure(o.likePath + ": the movie has no sound to replace");
    }
    auto read = ReadWav(o.audioPath);
    if (!read)
        return read.Error();
    const WavSound wav = std::move(*read);
    const int channels = encoder::ChannelsOf(shape->sound.layout);
    // The WAV must match the original's played rate and channel count exactly; nothing here
    // resamples or remixes it.
    if (wav.sampleRate != shape->playedRate || wav.channels != channels) {
        return Failure(o.audioPath + ": " + std::to_string(wav.sampleRate) + " Hz, " +
                       std::to_string(wav.channels) + " channel(s); the original plays " +
                       std::to_string(shape->playedRate) + " Hz, " + std::to_string(channels) +
                       " channel(s)");
    }
    encoder::MovieInput input;
    input.width = shape->width;
    input.height = shape->height;
    input.sound = shape->sound;
    auto opened = encoder::OriginalFrames::Open(o.likePath);
    if (!opened)
        return opened.Error();
    auto& original = *opened;
    const std::size_t pixels =
        static_cast<std::size_t>(input.width) * static_cast<std::size_t>(input.height);
    // Every original frame is decoded in order, and its pixels and current palette are copied, so
    // pictures and palettes come through unchanged.
    for (std::size_t n = 0; n < original->FrameCount(); ++n) {
        if (auto next = original->Next(); !next)
            return next.Error();
        encoder::Picture picture(input.width, input.height);
        std::copy_n(original->Pixels(), pixels, picture.pixels.begin());
        input.pictures.push_back(std::move(picture));
        input.palettes.push_back(original->CurrentPalette());
    }
    // The most sound that still fits the original's frames, whole samples of every channel.
    std::size_t keep = wav.samples.size() / static_cast<std::size_t>(channels);
    std::size_t low = 0, high = keep;
    while (low < high) {
        const std::size_t mid = (low + high + 1) / 2;
        if (encoder::FramesForSound(input.sound, mid * static_cast<std::size_t>(channels),
                                    input.pictures.size()) <= input.pictures.size()) {
            low = mid;
        } else {
            high = mid - 1;
        }
    }
    // cut tells the report that the sound was shortened to fit.
    const bool cut = low < keep;
    keep = low * static_cast<std::size_t>(channels);
    input.samples.assign(wav.samples.begin(),
                         wav.samples.begin() + static_cast<std::ptrdiff_t>(keep));
    encoder::EncodedMovie movie;
    Result<> written;
    const auto encoded = encoder::EncodeMovieTo(input, {}, SinkInto(out, written), movie);
    if (!written)
        return written.Error();
    // Encoder failures are prefixed with the output's name.
    if (!encoded)
        return Failure(o.output + ": " + encoded.Error().Message());
    std::string report;
    const auto before = static_cast<long long>(original->FileSize());
    const auto after = static_cast<long long>(movie.fileSize);
    char line[512];
    std::snprintf(
        line, sizeof line,
        "orvane-encode: %s: %lld bytes, %+lld (%+.2f %%) against %s; %zu frames of %dx%d, the "
        "pictures and palettes kept exactly; sound from %s%s\n",
        o.output.c_str(), after, after - before,
        before > 0 ? 100.0 * static_cast<double>(after - before) / static_cast<double>(before)
                   : 0.0,
        o.likePath.c_str(), input.pictures.size(), input.width, input.height, o.audioPath.c_str(),
        cut ? ", cut to the movie's length" : "");
    report = line;
    const double snr = SoundSnr(movie);
    // An infinite SNR means the encoded sound equals the input.
    if (std::isinf(snr))
        std::snprintf(line, sizeof line, "orvane-encode: sound exact, %zu silent slices\n",
                      movie.stats.silentSlices);
    else
        std::snprintf(line, sizeof line,
                      "orvane-encode: sound %.2f dB SNR against the input, %zu silent slices\n",
                      snr, movie.stats.silentSlices);
    report += line;
    return report;
}

} // namespace

Result<std::string> WriteDropInMovie(const EncodeOptions& o, OutputFile& out) {
    // A sound file takes precedence over subtitles; with neither given, the new pictures are
    // drawn.
    if (!o.audioPath.empty())
        return Dubbed(o, out);
    return o.subtitles.empty() ? Redrawn(o, out) : Subtitled(o, out);
}

} // namespace orvane::encode
