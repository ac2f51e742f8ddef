/*
 * Builds the --help text and parses the command line into ExportOptions, both driven by the
 * ExportOutputs() table, so each output's flag, value word, help and tuning options come from its
 * row. ParseExportOptions reads arguments one at a time through OptionReader and fills the fields;
 * only after the loop does it check how they combine. Those checks cover: --list with nothing
 * else, --from not after --to, --subtitles with a picture output, something to write, and at most
 * one output sharing standard output with anything.
 */
#include "ExportOptions.h"

#include "ExportOutput.h"
#include "OptionReader.h"
#include "picture/PixelScale.h"

#include <cstdio>

namespace orvane {

std::string ExportUsage() {
    std::string usage = "usage: orvane-export [OPTIONS] MOVIE...\n"
                        "       orvane-export --list [--json] FOLDER|IMAGE...\n"
                        "  --info          print the Movie Information text\n"
                        "  --json          print the movie's format as one JSON object\n"
                        "  --list          print a table of the movies a folder, disc image or\n"
                        "                  archive holds: path, frames, duration, picture, bytes,\n"
                        "                  sound (with --json, one JSON object a line)\n";
    // Each output row gives one help line built from its flag, value word and help. Outputs that
    // name a file also take "-", and the row's own options that are not afterPictureOptions follow
    // directly under its line.
    for (const OutputKind& kind : ExportOutputs()) {
        char line[160];
        const std::string head = std::string(kind.flag) + " " + std::string(kind.value);
        std::string help(kind.help);
        if (!kind.NamesFolder())
            help += " (- for standard output)";
        // "%-15s" pads the head to the column the fixed lines use; a longer head pushes its help
        // right. snprintf keeps the line within the 160-byte buffer, cutting anything longer.
        std::snprintf(line, sizeof line, "  %-15s %s\n", head.c_str(), help.c_str());
        usage += line;
        for (const OutputOption& option : kind.options)
            if (!option.afterPictureOptions)
                usage += option.help;
    }
    usage += "  --scale K       the pictures of --video, --png, --gif, --webm and --webp K\n"
             "                  times larger, 1 (default) to 8, sharp, with any --subtitles\n"
             "                  text drawn at that size; auto: the smallest K whose picture\n"
             "                  has 1080 rows or more\n"
             "  --aspect A      1:1 (default) or 4:3: rows repeated to show the picture 6/5\n"
             "                  times taller, as the 4:3 screens of the games showed it\n";
    // The options marked afterPictureOptions, --quality and --lossless in the table, are listed
    // here, after --scale and --aspect.
    for (const OutputKind& kind : ExportOutputs())
        for (const OutputOption& option : kind.options)
            if (option.afterPictureOptions)
                usage += option.help;
    usage += "  --subtitles FILE  burn an .srt, .ass or .ssa file's text into the picture\n"
             "                  outputs' frames at their --scale (still 256 colours a frame)\n"
             "  --from N        first frame to write (default 0)\n"
             "  --to M          last frame to write, inclusive (default the last)\n"
             "  --help          show this help and exit\n"
             "  --version       show the version and exit\n"
             "Several movies, or folders, disc images (.iso, .cue ...) and archives (.zip, .7z,\n"
             "tar) of movies, make a batch: each output is then a folder holding one file (or,\n"
             "for --png, one folder) per movie, named after it; a movie below a folder or in an\n"
             "image after its path there (MOVIES/INTRO.VMD: MOVIES_INTRO.gif). IMAGE:/PATH\n"
             "names one movie inside an image. Nothing is written inside an image.\n";
    return usage;
}

bool ExportOptions::DecodesFrames() const {
    // True as soon as any output row holds a path; --info and --json alone decode no frame.
    for (const std::string& path : outputs)
        if (!path.empty())
            return true;
    return false;
}

std::optional<std::string_view> ExportOptions::StandardOutputFlag() const {
    // Rows are searched in ExportOutputs() order, and the flag of the first row whose path is "-"
    // is returned.
    for (std::size_t i = 0; i < outputs.size(); ++i)
        if (outputs[i] == "-")
            return ExportOutputs()[i].flag;
    return std::nullopt;
}

namespace {

// The row's option named `flag`, if an output declares one.
const OutputOption* OutputOptionNamed(std::string_view flag) {
    // Every row's options are searched in table order, and the first option with that flag wins.
    for (const OutputKind& kind : ExportOutputs())
        for (const OutputOption& option : kind.options)
            if (option.flag == flag)
                return &option;
    return nullptr;
}

} // namespace

Result<ExportOptions> ParseExportOptions(int argc, char** argv) {
    const std::vector<OutputKind>& kinds = ExportOutputs();
    ExportOptions o;
    o.outputs.resize(kinds.size());
    OptionReader args(argc, argv);
    while (const auto next = args.Next()) {
        const std::string_view arg = next->text;
        std::size_t row = 0;
        // row ends equal to kinds.size() when the argument is no output flag. The positional test
        // comes first, so a positional argument is a movie whatever it spells.
        while (row < kinds.size() && kinds[row].flag != arg)
            ++row;
        if (next->positional) {
            o.movies.emplace_back(arg);
        } else if (arg == "--info") {
            o.info = true;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--list") {
            o.list = true;
        } else if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (row < kinds.size()) {
            // The output's path is the next argument. An empty path is refused, and so is "-" for
            // an output that names a folder (--png). Given twice, the later path replaces the
            // earlier.
            auto path = args.Value();
            if (!path)
                return path.Error();
            if (path->empty())
                return Failure(std::string(arg) + " needs a file name, not an empty one");
            if (*path == "-" && kinds[row].NamesFolder())
                return Failure(std::string(arg) + " names a folder; it cannot write to standard "
                                                  "output");
            o.outputs[row] = std::move(*path);
        } else if (const OutputOption* option = OutputOptionNamed(arg)) {
            // A tuning option is read by its row's own reader; for example, --png-level stores
            // 0..9 in pngLevel.
            if (auto read = option->read(args, o); !read)
                return read.Error();
        } else if (arg == "--subtitles") {
            // An empty value leaves subtitlesPath empty, which every later check treats as no
            // --subtitles.
            auto path = args.Value();
            if (!path)
                return path.Error();
            o.subtitlesPath = std::move(*path);
        } else if (arg == "--scale") {
            const auto text = args.Value();
            if (!text)
                return text.Error();
            // The text is parsed as a number before the "auto" test. "auto" stores zoom 0;
            // otherwise the value must lie between 1 and kMaxShareZoom.
            const auto v = ParseWholeNumber(*text);
            if (*text == "auto")
                o.shareScale.zoom = 0;
            else if (v && *v >= 1 && *v <= kMaxShareZoom)
                o.shareScale.zoom = static_cast<int>(*v);
            else
                return args.Refused("needs a whole number from 1 to " +
                                        std::to_string(kMaxShareZoom) + " or auto",
                                    *text);
        } else if (arg == "--aspect") {
            const auto text = args.Value();
            if (!text)
                return text.Error();
            // Only these two spellings are accepted, and only "4:3" sets tallPixels.
            if (*text != "4:3" && *text != "1:1")
                return args.Refused("needs 1:1 or 4:3", *text);
            o.shareScale.tallPixels = *text == "4:3";
        } else if (arg == "--from" || arg == "--to") {
            // Both flags share the 0..65535 range, and the conditional picks which optional
            // receives the value. A repeated flag overwrites the earlier value.
            const auto v = args.Whole(0, 65535, "needs a number from 0 to 65535");
            if (!v)
                return v.Error();
            (arg == "--from" ? o.from : o.to) = static_cast<std::int32_t>(*v);
        } else {
            return Failure("unknown option " + std::string(arg));
        }
    }
    // --help and --version return before every check, so they succeed even without a movie.
    if (o.help || o.version)
        return o;
    if (o.movies.empty())
        return Failure(o.list ? "no folder, disc image or archive given" : "no movie given");
    // --list may be combined with --json, but not with --info, an output or --subtitles.
    if (o.list) {
        if (o.info || o.DecodesFrames() || !o.subtitlesPath.empty())
            return Failure("--list prints the movies' table and nothing else (--json: as JSON "
                           "Lines)");
        return o;
    }
    // The two values are compared only when both are given. --from against the movie's frame count
    // is checked later, by ResolveFrameRange.
    if (o.from && o.to && *o.from > *o.to)
        return Failure("--from " + std::to_string(*o.from) + " is after --to " +
                       std::to_string(*o.to));
    if (!o.subtitlesPath.empty()) {
        // At least one picture-writing row must have a path: --subtitles with only --audio or
        // --stats is refused.
        bool pictures = false;
        for (std::size_t row = 0; row < kinds.size(); ++row)
            pictures = pictures || (kinds[row].WritesPictures() && !o.outputs[row].empty());
        if (!pictures)
            return Failure(
                "--subtitles needs a picture output: --png, --gif, --video, --webm or --webp");
    }
    if (!o.info && !o.json && !o.DecodesFrames()) {
        // Without an output the exporter would read the movies and write nothing.
        std::string flags = "--info, --json";
        // Each row's flag is appended with ", " before it, except the last, which takes " or ".
        // With the table shown this gives "--info, --json, --video, --audio, --png, --gif,
        // --stats, --webm or --webp".
        for (std::size_t row = 0; row < kinds.size(); ++row)
            flags += (row + 1 == kinds.size() ? " or " : ", ") + std::string(kinds[row].flag);
        return Failure("nothing to write: name an output (" + flags + ")");
    }
    // Standard output takes one thing: the text, or one output.
    std::vector<std::string> toStandardOutput;
    if (o.info)
        toStandardOutput.emplace_back("--info");
    if (o.json)
        toStandardOutput.emplace_back("--json");
    for (std::size_t row = 0; row < kinds.size(); ++row)
        if (o.outputs[row] == "-")
            toStandardOutput.emplace_back(std::string(kinds[row].flag) + " -");
    // textOnly is true when no output row is "-". In that case --info and --json may share
    // standard output, while --info with --gif - fails, naming both.
    const bool textOnly = !o.StandardOutputFlag();
    if (toStandardOutput.size() > 1 && !textOnly)
        return Failure(toStandardOutput[0] + " and " + toStandardOutput[1] +
                       " would both write to standard output");
    return o;
}

} // namespace orvane
