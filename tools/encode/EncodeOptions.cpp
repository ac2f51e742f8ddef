/*
 * Turns orvane-encode's command line into EncodeOptions. An OptionReader walks the arguments:
 * positional ones collect in order as FRAMES, and each option fills its field. The parse fails on
 * the first bad value or unknown option. After the loop, --help or --version returns at once.
 * Otherwise the combinations are checked in this order: rules for every run, then the drop-in
 * rules when KeepsOriginalParts holds, then the rules for a new movie.
 */
#include "EncodeOptions.h"

#include "OptionReader.h"

#include <limits>
#include <string_view>

namespace orvane::encode {

using encoder::SoundLayout;

const char* const kEncodeUsage =
    "usage: orvane-encode [options] FRAMES... -o OUT.vmd\n"
    "       orvane-encode --like ORIGINAL.vmd --subtitles FILE -o OUT.vmd\n"
    "       orvane-encode --like ORIGINAL.vmd [--first N] FRAMES... -o OUT.vmd\n"
    "       orvane-encode --like ORIGINAL.vmd --audio DUB.wav -o OUT.vmd\n"
    "  FRAMES            PNG files, a folder of them (natural name order) or a\n"
    "                    printf pattern such as f%05d.png\n"
    "  -o, --output FILE the movie to write (- for standard output, not a terminal)\n"
    "  --audio FILE.wav  sound: PCM, 8 or 16 bits, mono or stereo, any rate\n"
    "  --fps N           frames a second (default 15); with sound the rate is the\n"
    "                    sample rate over a whole number of samples a slice\n"
    "  --like ORIG.vmd   make a drop-in replacement for ORIG: its picture size, its\n"
    "                    sound layout, rate, slices and ring, so its frame rate\n"
    "                    (no --fps, --sound or --ring with it). Given only\n"
    "                    --subtitles, only --audio, or only FRAMES, what is not\n"
    "                    replaced is kept: the original's sound parts byte for\n"
    "                    byte, its pictures and palettes exactly. FRAMES with\n"
    "                    --audio make a new movie of ORIG's shape. ORIG may be\n"
    "                    IMAGE:/PATH, a movie inside a disc image or archive\n"
    "  --scale-to-fit    with --like, scale frames of another size to ORIG's\n"
    "  --sound LAYOUT    mono8, mono16, stereo8, stereo16 or interleaved16\n"
    "                    (default: as the WAV file is)\n"
    "  --ring N          slices of sound the player queues ahead, 2..32 (default 6)\n"
    "  --size WxH        read raw RGB24 frames of this size from standard input\n"
    "  --no-dither       map colours without dithering (pictures of more than\n"
    "                    256 colours)\n"
    "  --subtitles FILE  with --like: burn an .srt, .ass or .ssa file into the\n"
    "                    original's pictures (no FRAMES); frames without text stay\n"
    "                    exact, a report per cue says how the text fits the palette\n"
    "  --first N         with --like and FRAMES (no --audio): they replace the original's\n"
    "                    from frame N on (default 0); the others and the sound\n"
    "                    stay the original's. More pictures than it has frames\n"
    "                    need --audio\n"
    "  --help, --version\n";

namespace {

// Names are matched case by case, so "Mono8" is not accepted. Any other name yields nullopt, which
// the caller turns into a refusal that lists the five choices.
std::optional<SoundLayout> LayoutNamed(const std::string& name) {
    if (name == "mono8")
        return SoundLayout::Mono8;
    if (name == "mono16")
        return SoundLayout::Mono16;
    if (name == "stereo8")
        return SoundLayout::Stereo8;
    if (name == "stereo16")
        return SoundLayout::Stereo16;
    if (name == "interleaved16")
        return SoundLayout::Interleaved16;
    return std::nullopt;
}

// "WIDTHxHEIGHT", each from 1 to 65535.
bool ParseSize(std::string_view text, int& w, int& h) {
    // The first x or X splits the text, and everything after it must parse as the height.
    const std::size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return false;
    const auto a = ParseWholeNumber(text.substr(0, x));
    const auto b = ParseWholeNumber(text.substr(x + 1));
    // Keeping each side within 1..65535 means the int casts below keep their values. Input such as
    // "0x480" or "70000x1" returns false and leaves w and h as they were.
    if (!a || !b || *a < 1 || *b < 1 || *a > 65535 || *b > 65535)
        return false;
    w = static_cast<int>(*a);
    h = static_cast<int>(*b);
    return true;
}

} // namespace

Result<EncodeOptions> ParseEncodeOptions(int argc, char** argv) {
    EncodeOptions o;
    // ringSlices and first have defaults, so these flags record whether the option appeared at
    // all. The checks after the loop refuse --ring or --first in some combinations even when the
    // given value equals the default.
    bool ringGiven = false;
    bool firstGiven = false;
    OptionReader args(argc, argv);
    // The value of a path option into `out`.
    auto path = [&](std::string& out) -> Result<> {
        auto value = args.Value();
        if (!value)
            return value.Error();
        out = std::move(*value);
        return {};
    };
    while (const auto next = args.Next()) {
        const std::string arg(next->text);
        // Only the path options assign `read`. It starts as success, so the branches that leave it
        // alone pass the check at the end of the loop.
        Result<> read;
        if (next->positional) {
            // A lone "-" also lands here as a frame name. It is accepted later only together with
            // --size.
            o.frames.push_back(arg);
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "-o" || arg == "--output") {
            // A repeated path option overwrites the earlier value; the last one given wins.
            read = path(o.output);
        } else if (arg == "--audio") {
            read = path(o.audioPath);
        } else if (arg == "--fps") {
            // Above 0: the smallest number above 0 is the lowest allowed.
            const auto fps = args.Decimal(std::numeric_limits<double>::denorm_min(), 1000,
                                          "wants a number of frames a second above 0");
            if (!fps)
                return fps.Error();
            // fpsGiven is kept apart from fps because fps already holds a default, and later rules
            // depend on whether --fps was written.
            o.fps = *fps;
            o.fpsGiven = true;
        } else if (arg == "--sound") {
            const auto v = args.Value();
            if (!v)
                return v.Error();
            o.sound = LayoutNamed(*v);
            if (!o.sound)
                return args.Refused("wants mono8, mono16, stereo8, stereo16 or interleaved16", *v);
        } else if (arg == "--ring") {
            // Whole refuses values outside 2..32, so the later 16-bit cast of ringSlices keeps the
            // value unchanged.
            const auto n = args.Whole(2, 32, "wants a number of slices from 2 to 32");
            if (!n)
                return n.Error();
            o.ringSlices = static_cast<int>(*n);
            ringGiven = true;
        } else if (arg == "--size") {
            const auto v = args.Value();
            if (!v)
                return v.Error();
            // A refused size leaves rawInput false, because it is set only after ParseSize
            // succeeds.
            if (!ParseSize(*v, o.rawWidth, o.rawHeight))
                return args.Refused("wants WIDTHxHEIGHT (1..65535 each)", *v);
            // --size alone switches to raw frames. No separate flag names standard input.
            o.rawInput = true;
        } else if (arg == "--like") {
            read = path(o.likePath);
        } else if (arg == "--scale-to-fit") {
            o.scaleToFit = true;
        } else if (arg == "--subtitles") {
            read = path(o.subtitles);
        } else if (arg == "--first") {
            const auto n = args.Whole(0, 65534, "wants a frame number from 0 to 65534");
            if (!n)
                return n.Error();
            o.first = static_cast<std::size_t>(*n);
            firstGiven = true;
        } else if (arg == "--no-dither") {
            o.dither = false;
        } else {
            return Failure("unknown option " + arg);
        }
        if (!read)
            return read.Error();
    }
    // Help and version skip every later check. For example, "--help" with no -o still succeeds.
    if (o.help || o.version)
        return o;
    if (o.output.empty())
        return Failure("no output file (-o OUT.vmd)");
    // This rule and the --first rule apply whether or not the run keeps the original's parts.
    if (!o.subtitles.empty() && o.likePath.empty())
        return Failure("--subtitles needs --like ORIGINAL.vmd, the movie to burn them into");
    if (firstGiven && (o.likePath.empty() || o.frames.empty() || !o.audioPath.empty()))
        return Failure(
            "--first needs --like ORIGINAL.vmd and FRAMES (without --audio) to put in from "
            "that frame on");
    // The drop-in rules return here. The raw-input and FRAMES checks below apply only when a new
    // movie is made.
    if (o.KeepsOriginalParts()) {
        if (o.rawInput)
            return Failure(
                "--like ORIGINAL.vmd without --audio takes the pictures from PNG files: give "
                "no --size");
        // Example: --like A.vmd --subtitles s.srt --audio d.wav is refused here, because the
        // subtitles take the original's pictures and keep its sound.
        if (!o.subtitles.empty() && (!o.frames.empty() || !o.audioPath.empty()))
            return Failure(
                "--subtitles burns text into the original's pictures and keeps its sound: "
                "give no FRAMES or --audio");
        if (o.fpsGiven || o.sound || ringGiven)
            return Failure(
                "--like takes the frame rate, sound layout and ring from the original: give "
                "no --fps, --sound or --ring with it");
        // This branch catches --like given with none of the three inputs that could replace a
        // part.
        if (o.subtitles.empty() && o.frames.empty() && o.audioPath.empty())
            return Failure(
                "--like ORIGINAL.vmd needs --subtitles FILE, FRAMES or --audio DUB.wav to put "
                "in");
        return o;
    }
    // --size with no FRAMES, or with the single argument "-", is accepted. "--size 320x200 a.png"
    // is refused.
    if (o.rawInput && !(o.frames.empty() || (o.frames.size() == 1 && o.frames[0] == "-")))
        return Failure("--size reads the frames from standard input: give no FRAMES (or -)");
    if (!o.rawInput && o.frames.empty())
        return Failure("no frames given");
    // This is the same rule as in the drop-in branch, now for --like given with FRAMES and
    // --audio, where a new movie of the original's shape is made.
    if (!o.likePath.empty() && (o.fpsGiven || o.sound || ringGiven))
        return Failure(
            "--like takes the frame rate, sound layout and ring from the original: give no "
            "--fps, --sound or --ring with it");
    if (o.fpsGiven && o.audioPath.empty())
        return Failure("--fps needs --audio: without sound the player shows 10 frames a second");
    // --scale-to-fit only has a target size through --like, so it is refused without it.
    if (o.scaleToFit && o.likePath.empty())
        return Failure("--scale-to-fit scales to the size of the movie given with --like");
    if (o.sound && o.audioPath.empty())
        return Failure("--sound needs --audio");
    return o;
}

} // namespace orvane::encode
