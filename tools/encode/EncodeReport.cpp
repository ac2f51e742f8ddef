/*
 * Writes orvane-encode's summary of a made movie to a log stream. ReportMade first derives a Pace
 * from the input's sound format: whether there is sound, its slice shape, the rate the player
 * plays it at, and the frame rate that follows. It hands that Pace to ReportMovie for sizes and
 * fidelity, then to either ReportLike when an original shape is present or ReportRate otherwise.
 * Every printed line starts with the tool's name and nothing is kept between calls.
 */
#include "EncodeReport.h"

#include "ShownText.h"

#include "container/MovieLimits.h"
#include "container/MovieTiming.h"

#include <cmath>
#include <string>

namespace orvane::encode {
namespace {

using namespace orvane::encoder;

// "1 frame", "2 frames".
std::string Counted(std::size_t n, const char* what) {
    // The "s" is added whenever n is not exactly 1, so zero reads "0 frames".
    return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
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
    // Any other layout, None included, is named "none".
    default:
        return "none";
    }
}

// The pace the player keeps: the sound's rate as played, and one frame a
// slot, or ten frames a second without sound.
struct Pace {
    bool hasSound = false;
    SoundShape shape;
    // The rate as the player plays it, from PlayedSampleRate, not the WAV file's own rate.
    std::uint32_t played = 0;
    double fps = 10.0;
};

Pace PaceOf(const SoundFormat& sound) {
    const bool hasSound = sound.layout != SoundLayout::None;
    // Without sound the shape is left default and PlayedFrameRate is passed a null shape instead
    // of it.
    const SoundShape shape = hasSound ? ShapeOf(sound) : SoundShape{};
    const std::uint32_t played = PlayedSampleRate(sound.sampleRate);
    const double fps = PlayedFrameRate(hasSound ? &shape : nullptr, played).PerSecond();
    return {hasSound, shape, played, fps};
}

// The movie's sizes and how close its pictures and sound are to the inputs.
void ReportMovie(const MadeMovie& m, const Pace& pace, std::FILE* log) {
    const MovieInput& input = m.input;
    // With --like the pace line is skipped; ReportLike states the original's rate instead.
    if (pace.hasSound && !m.like)
        std::fprintf(log,
                     "orvane-encode: sound %u Hz %s, %u samples a slice: %.3f frames a second\n",
                     pace.played, LayoutName(input.sound.layout),
                     input.sound.layout == SoundLayout::Interleaved16 ? pace.shape.sliceSize / 2
                                                                      : pace.shape.sliceSize,
                     pace.fps);
    const EncodeStats& s = m.movie.stats;
    std::fprintf(log,
                 "orvane-encode: %s: %zu bytes, %s of %dx%d (%zu without a video part, "
                 "%s), video %zu bytes, sound %zu bytes\n",
                 ShownText(m.o.output).c_str(), m.movie.fileSize,
                 Counted(s.frames, "frame").c_str(), m.width, m.height, s.framesWithoutVideo,
                 Counted(s.paletteChanges, "palette change").c_str(), s.videoBytes, s.audioBytes);
    // Infinity is WorstFrame's starting value, kept only when no frame had a finite PSNR.
    if (std::isinf(m.worst.psnr))
        std::fprintf(log, "orvane-encode: pictures exact\n");
    else
        std::fprintf(log,
                     "orvane-encode: pictures %.2f dB PSNR against the input at worst (frame "
                     "%zu)\n",
                     m.worst.psnr, m.worst.frame);
    // SNR is reported only when there were input samples; a sound layout with no samples means the
    // movie's sound is silent, as the message says.
    if (pace.hasSound && !input.samples.empty()) {
        const double snr = SoundSnr(m.movie);
        if (std::isinf(snr))
            std::fprintf(log, "orvane-encode: sound exact, %zu silent slices\n", s.silentSlices);
        else
            std::fprintf(log,
                         "orvane-encode: sound %.2f dB SNR against the input, %zu silent "
                         "slices\n",
                         snr, s.silentSlices);
    } else if (pace.hasSound) {
        // Only the layout is named here, since there is no input to compare against.
        std::fprintf(log, "orvane-encode: sound silent (no --audio), %s as in the original\n",
                     LayoutName(input.sound.layout));
    }
}

// With --like: the new movie against the original.
void ReportLike(const MadeMovie& m, const OriginalShape& like, std::FILE* log) {
    const EncodeStats& s = m.movie.stats;
    const int width = m.width, height = m.height;
    // Both durations use the original's rate, so they differ only by frame count.
    const double before = DurationSeconds(like.frames, like.rate);
    const double after = DurationSeconds(s.frames, like.rate);
    // The size clause appears only when the input pictures were scaled, for example "pictures
    // scaled from 640x480 to 320x200".
    std::fprintf(log,
                 "orvane-encode: like %s: %zu frames (the original %zu), %.2f s (the "
                 "original %.2f s), %.3f frames a second as the original%s\n",
                 m.o.likePath.c_str(), s.frames, like.frames, after, before, like.rate.PerSecond(),
                 m.pictureWidth != width || m.pictureHeight != height
                     ? (", pictures scaled from " + std::to_string(m.pictureWidth) + "x" +
                        std::to_string(m.pictureHeight) + " to " + std::to_string(width) + "x" +
                        std::to_string(height))
                           .c_str()
                     : ", same picture size");
}

// Without --like: where the frame rate came from, and a sound and pictures
// of different lengths.
void ReportRate(const MadeMovie& m, const Pace& pace, std::FILE* log) {
    // The note is printed only when --fps was not given, so the user learns which default set the
    // rate.
    if (!m.o.fpsGiven) {
        if (pace.hasSound)
            std::fprintf(log,
                         "orvane-encode: note: %.3f frames a second, from the default --fps 15; "
                         "--fps or --like sets the rate\n",
                         pace.fps);
        else
            std::fprintf(log, "orvane-encode: note: without sound the player shows 10 frames a "
                              "second\n");
    }
    if (pace.hasSound) {
        // Sound length is the interleaved sample count over channels over the played rate. For
        // example, 44100 stereo samples at 22050 Hz last 1.0 s.
        const double soundSeconds = static_cast<double>(m.input.samples.size()) /
                                    ChannelsOf(m.input.sound.layout) / pace.played;
        const double pictureSeconds = static_cast<double>(m.picturesRead) / pace.fps;
        // A gap of up to one frame's time counts as equal. At 15 frames a second, up to about
        // 0.067 s goes unreported.
        if (std::abs(soundSeconds - pictureSeconds) > 1.0 / pace.fps)
            std::fprintf(log,
                         "orvane-encode: note: the sound lasts %.2f s, the pictures %.2f s at "
                         "%.3f frames a second%s\n",
                         soundSeconds, pictureSeconds, pace.fps,
                         soundSeconds > pictureSeconds ? "; the last picture is held" : "");
    }
}

} // namespace

// ReportMovie always runs first; whether an original shape is present then chooses between the
// comparison and the rate note.
void ReportMade(const MadeMovie& m, std::FILE* log) {
    const Pace pace = PaceOf(m.input.sound);
    ReportMovie(m, pace, log);
    if (m.like)
        ReportLike(m, *m.like, log);
    else
        ReportRate(m, pace, log);
}

} // namespace orvane::encode
