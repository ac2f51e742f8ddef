/*
 * Loads a subtitle file into a libass track and renders the text at a given time into one RGBA
 * layer, whose colours are ranked by how much they cover. Load reads the file under a size limit
 * and picks SubRip or ASS. FromText then either turns SubRip cues into ASS events with exact
 * millisecond times, or checks ASS text for gross mistakes before libass parses it. All libass
 * state and the last layer live in Impl, so the reference Render returns is overwritten by the
 * next call. FindSubtitlesBeside looks for a subtitle file next to a movie.
 */
#include "SubtitleTrack.h"

#include "AssLimits.h"
#include "SubRip.h"
#include "SubtitleLimits.h"

#include <ass/ass.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

namespace orvane::subtitles {
namespace {

// SubRip text becomes events of this style. PlayResY 288 is libass's own
// default: a 20-point font is about a fourteenth of the picture's height.
constexpr std::string_view kSubRipHeader =
    "[Script Info]\n"
    "ScriptType: v4.00+\n"
    "PlayResX: 384\n"
    "PlayResY: 288\n"
    "ScaledBorderAndShadow: yes\n"
    "WrapStyle: 0\n"
    "\n"
    "[V4+ Styles]\n"
    "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
    "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
    "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
    "Style: Default,DejaVu Sans,20,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,"
    "100,100,0,0,1,1.5,0,2,12,12,10,1\n"
    "\n"
    "[Events]\n"
    "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n";

// Lowered so that .SRT and .Srt match; empty when the path has no extension.
std::string LowerExtension(const std::string& path) {
    std::string ext = std::filesystem::path(path).extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Installed as libass's message callback, so its messages are dropped.
void Quiet(int, const char*, va_list, void*) {}

// libass's caches, far below its defaults (10000 glyphs, 128 MB of bitmaps):
// a frame's text needs a few hundred glyphs.
constexpr int kCachedGlyphs = 2000;
constexpr int kCachedBitmapsMB = 32;

// What a file that is not a regular file is, for the reason.
const char* KindOf(mode_t mode) {
    if (S_ISDIR(mode))
        return "a directory";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    return "not a regular file";
}

// The whole file, read once: a regular file of at most kMaxFileBytes. Opened
// without blocking, so that a FIFO is refused rather than waited on; the
// kind is checked on the opened descriptor, the file that is read.
Result<std::string> ReadSubtitleFile(const std::string& path) {
    // O_NONBLOCK lets open return at once on a FIFO with no writer, and fstat then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Failure(path + ": " + std::strerror(errno));
    // Closes the descriptor on every return below, failures included.
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return Failure(path + ": " + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        return Failure(path + ": " + KindOf(st.st_mode) + ", not a subtitle file");
    const auto tooLarge = [&](unsigned long long size) {
        return Failure(path + ": " + std::to_string(size) + " bytes is above the limit of " +
                       std::to_string(kMaxFileBytes) + " bytes (" +
                       std::to_string(kMaxFileBytes >> 20) + " MiB) for a subtitle file");
    };
    // Refused from its size before any read; 4 << 20 is 4194304 bytes, shown as 4 MiB.
    if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes)
        return tooLarge(static_cast<unsigned long long>(st.st_size));
    // One byte more than the limit, in case the file grows while it is read.
    std::string text(kMaxFileBytes + 1, '\0');
    std::size_t got = 0;
    // Reads until end of file or a full buffer; a read may return fewer bytes than asked, and one
    // interrupted by a signal is retried.
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return Failure(path + ": " + std::strerror(errno));
        if (n == 0)
            break;
        got += static_cast<std::size_t>(n);
    }
    // Only reachable when the file grew after fstat: the extra byte shows it passed the limit.
    if (got > kMaxFileBytes)
        return tooLarge(got);
    text.resize(got);
    // Gives back the unused part of the buffer of more than 4 MiB.
    text.shrink_to_fit();
    return text;
}

// libass accepts nearly anything; these are the mistakes worth a line number:
// no [Script Info] at all, and Dialogue lines without their fields or times.
std::string CheckAss(std::string_view text, int& line) {
    if (text.find("[Script Info]") == std::string_view::npos) {
        line = 1;
        return "no [Script Info] section: not an ASS or SSA file";
    }
    int number = 0;
    std::size_t pos = 0;
    // <= keeps a last line that has no line end; lines are counted at LF only, so a file with CR
    // line ends counts as one line.
    while (pos <= text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        std::string_view l = text.substr(pos, end - pos);
        ++number;
        // Case-sensitive and only at the start of a line; other lines are left for libass.
        if (l.substr(0, 9) == "Dialogue:") {
            // Layer, Start, End, ... : nine commas before the text.
            if (std::count(l.begin(), l.end(), ',') < 9) {
                line = number;
                return "a Dialogue line without all its fields";
            }
            // With nine commas present all three finds succeed; Start lies between the first and
            // second commas after the keyword and End between the second and third, past Layer.
            std::string_view f = l.substr(9);
            auto c1 = f.find(',');
            auto c2 = f.find(',', c1 + 1);
            auto c3 = f.find(',', c2 + 1);
            for (auto t : {f.substr(c1 + 1, c2 - c1 - 1), f.substr(c2 + 1, c3 - c2 - 1)}) {
                while (!t.empty() && t.front() == ' ') {
                    t.remove_prefix(1);
                }
                // After leading spaces a time may hold only digits, ':', '.', spaces or CR, with
                // exactly two colons: 0:00:01.50 passes, while 1:30.00 and 0:00:0a.00 do not.
                int colons = 0;
                bool ok = !t.empty();
                for (char ch : t) {
                    colons += ch == ':';
                    ok = ok && (std::isdigit(static_cast<unsigned char>(ch)) || ch == ':' ||
                                ch == '.' || ch == ' ' || ch == '\r');
                }
                if (!ok || colons != 2) {
                    line = number;
                    return "a Dialogue line with a bad time (H:MM:SS.cc)";
                }
            }
        }
        pos = end + 1;
    }
    return {};
}

} // namespace

// Holds the libass library, renderer and track, the frame size last given to the renderer, and the
// last layer, which Render returns by reference.
struct SubtitleTrack::Impl {
    ASS_Library* library = nullptr;
    ASS_Renderer* renderer = nullptr;
    ASS_Track* track = nullptr;
    int width = 0;
    int height = 0;
    bool rendered = false;
    TextLayer layer;
    std::string name;
    std::chrono::steady_clock::duration lastRender{};

    // Frees in the reverse order of creation; each pointer is tested because FromText can fail
    // after making only some of them, leaving this Impl half built when it is destroyed.
    ~Impl() {
        if (track) {
            ass_free_track(track);
        }
        if (renderer) {
            ass_renderer_done(renderer);
        }
        if (library) {
            ass_library_done(library);
        }
    }
};

SubtitleTrack::SubtitleTrack(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
SubtitleTrack::~SubtitleTrack() = default;

Result<std::unique_ptr<SubtitleTrack>> SubtitleTrack::Load(const std::string& path) {
    auto read = ReadSubtitleFile(path);
    if (!read)
        return read.Error();
    const std::string& text = *read;
    const std::string ext = LowerExtension(path);
    SubtitleFormat format = SubtitleFormat::SubRip;
    // .ass and .ssa are always ASS and .srt is always SubRip; any other extension is ASS only when
    // [Script Info] appears in the text, so subs.txt holding SubRip text is read as SubRip.
    if (ext == ".ass" || ext == ".ssa") {
        format = SubtitleFormat::Ass;
    } else if (ext != ".srt" && text.find("[Script Info]") != std::string::npos) {
        format = SubtitleFormat::Ass;
    }
    return FromText(text, format, path);
}

Result<std::unique_ptr<SubtitleTrack>>
SubtitleTrack::FromText(std::string_view text, SubtitleFormat format, const std::string& name) {
    std::string script;
    std::vector<SubRipCue> cues;
    if (format == SubtitleFormat::SubRip) {
        auto parsed = ParseSubRip(text);
        if (!parsed)
            return Failure(name + ": " + parsed.Error().Message());
        cues = std::move(*parsed);
        script = kSubRipHeader;
        for (const auto& cue : cues) {
            // The times are set exactly below; libass reads centiseconds.
            script += "Dialogue: 0,0:00:00.00,0:00:00.00,Default,,0,0,0,," + cue.text + "\n";
        }
    } else {
        if (text.substr(0, 3) == "\xEF\xBB\xBF") {
            text.remove_prefix(3);
        }
        int line = 0;
        std::string why = CheckAss(text, line);
        if (!why.empty()) {
            return Failure(name + ": line " + std::to_string(line) + ": " + why);
        }
        script = text;
    }

    auto impl = std::make_unique<Impl>();
    impl->name = name;
    impl->library = ass_library_init();
    if (!impl->library) {
        return Failure(name + ": the text renderer could not start");
    }
    ass_set_message_cb(impl->library, Quiet, nullptr);
    impl->renderer = ass_renderer_init(impl->library);
    if (!impl->renderer) {
        return Failure(name + ": the text renderer could not start");
    }
    ass_set_cache_limits(impl->renderer, kCachedGlyphs, kCachedBitmapsMB);
    // DejaVu Sans, the family the SubRip style names, is the default family, and libass finds
    // fonts through its automatic font provider.
    ass_set_fonts(impl->renderer, nullptr, "DejaVu Sans", ASS_FONTPROVIDER_AUTODETECT, nullptr, 1);
    impl->track = ass_read_memory(impl->library, script.data(), script.size(), nullptr);
    if (!impl->track) {
        return Failure(name + ": not a subtitle file libass can read");
    }
    if (format == SubtitleFormat::SubRip) {
        // Each cue became one Dialogue line, so event i is cue i only if libass kept every line;
        // otherwise times would land on the wrong text.
        if (static_cast<std::size_t>(impl->track->n_events) != cues.size()) {
            return Failure(name + ": the text could not be laid out");
        }
        for (std::size_t i = 0; i < cues.size(); ++i) {
            // libass keeps event times in milliseconds, so cue times go in without the centisecond
            // rounding of the text form.
            impl->track->events[i].Start = cues[i].startMs;
            impl->track->events[i].Duration = cues[i].endMs - cues[i].startMs;
        }
    }
    return std::unique_ptr<SubtitleTrack>(new SubtitleTrack(std::move(impl)));
}

std::size_t SubtitleTrack::EventCount() const {
    return static_cast<std::size_t>(impl_->track->n_events);
}

SubtitleEvent SubtitleTrack::Event(std::size_t i) const {
    const ASS_Event& e = impl_->track->events[i];
    return {e.Start, e.Start + e.Duration};
}

std::vector<std::size_t> SubtitleTrack::ActiveEvents(std::int64_t ms) const {
    std::vector<std::size_t> active;
    // Scans every event on each call; indices come out ascending, and with the end exclusive a cue
    // of [1000, 2000) is active at 1999 but not at 2000.
    for (std::size_t i = 0; i < EventCount(); ++i) {
        const auto e = Event(i);
        if (e.startMs <= ms && ms < e.endMs) {
            active.push_back(i);
        }
    }
    return active;
}

Result<> SubtitleTrack::CheckLimits(int width, int height) const {
    const std::string why = CheckAssLimits(*impl_->track, width, height);
    if (!why.empty())
        return Failure(impl_->name + ": " + why);
    return {};
}

std::string SubtitleTrack::Describe(std::size_t event) const {
    // Cue numbers are shown counting from 1.
    return "cue " + std::to_string(event + 1) + " (" + CueTime(Event(event).startMs) + ")";
}

const std::string& SubtitleTrack::Name() const {
    return impl_->name;
}

std::chrono::steady_clock::duration SubtitleTrack::LastRenderTime() const {
    return impl_->lastRender;
}

// Times the whole call, including a reused layer, so the caller can read it through
// LastRenderTime.
const TextLayer& SubtitleTrack::Render(std::int64_t ms, int width, int height) {
    const auto start = std::chrono::steady_clock::now();
    const TextLayer& layer = RenderLayer(ms, width, height);
    impl_->lastRender = std::chrono::steady_clock::now() - start;
    return layer;
}

const TextLayer& SubtitleTrack::RenderLayer(std::int64_t ms, int width, int height) {
    Impl& s = *impl_;
    // A non-positive size gives an empty layer without calling libass.
    if (width <= 0 || height <= 0) {
        s.layer = {};
        return s.layer;
    }
    // A new size must reach the renderer before rendering, and the old layer no longer fits it.
    if (width != s.width || height != s.height) {
        ass_set_frame_size(s.renderer, width, height);
        s.width = width;
        s.height = height;
        s.rendered = false;
    }
    int changed = 0;
    ASS_Image* images = ass_render_frame(s.renderer, s.track, ms, &changed);
    // A changed value of 0 means libass produced the same images as last time, so the previous
    // layer is returned as it stands.
    if (s.rendered && changed == 0) {
        return s.layer;
    }
    s.rendered = true;

    // The union of all the images' rectangles, clipped to the picture; empty images are ignored.
    int left = width, top = height, right = 0, bottom = 0;
    for (ASS_Image* im = images; im; im = im->next) {
        if (im->w <= 0 || im->h <= 0) {
            continue;
        }
        left = std::min(left, std::max(0, im->dst_x));
        top = std::min(top, std::max(0, im->dst_y));
        right = std::min(width, std::max(right, im->dst_x + im->w));
        bottom = std::min(height, std::max(bottom, im->dst_y + im->h));
    }
    TextLayer& layer = s.layer;
    layer.colours.clear();
    if (right <= left || bottom <= top) {
        layer.x = layer.y = layer.width = layer.height = 0;
        layer.rgba.clear();
        return layer;
    }
    layer.x = left;
    layer.y = top;
    layer.width = right - left;
    layer.height = bottom - top;
    // All zeros is transparent black, the starting point for compositing.
    layer.rgba.assign(
        static_cast<std::size_t>(layer.width) * static_cast<std::size_t>(layer.height) * 4, 0);

    for (ASS_Image* im = images; im; im = im->next) {
        // libass packs colour as RGBA, with A as transparency where 0 is opaque, so opacity is 255
        // minus A.
        const std::uint32_t r = im->color >> 24, g = (im->color >> 16) & 0xFF,
                            b = (im->color >> 8) & 0xFF, opacity = 255 - (im->color & 0xFF);
        std::uint64_t weight = 0;
        const int x0 = std::max(im->dst_x, left), x1 = std::min(im->dst_x + im->w, right);
        const int y0 = std::max(im->dst_y, top), y1 = std::min(im->dst_y + im->h, bottom);
        for (int y = y0; y < y1; ++y) {
            const unsigned char* src =
                im->bitmap + static_cast<std::ptrdiff_t>(y - im->dst_y) * im->stride;
            std::uint8_t* dst = layer.rgba.data() + (static_cast<std::size_t>(y - top) *
                                                         static_cast<std::size_t>(layer.width) +
                                                     static_cast<std::size_t>(x0 - left)) *
                                                        4;
            for (int x = x0; x < x1; ++x, dst += 4) {
                // Coverage times the image's opacity, rounded: full coverage at full opacity gives
                // 255.
                const std::uint32_t a = (src[x - im->dst_x] * opacity + 127) / 255;
                if (a == 0) {
                    continue;
                }
                weight += a;
                const std::uint32_t keep = 255 - a;
                // Images are laid over one another in list order, with the colour kept multiplied
                // by alpha, as BurnLayer expects: red 255 at alpha 128 over an empty pixel gives
                // (255 * 128 + 127) / 255 = 128, with alpha 128.
                dst[0] = static_cast<std::uint8_t>((r * a + dst[0] * keep + 127) / 255);
                dst[1] = static_cast<std::uint8_t>((g * a + dst[1] * keep + 127) / 255);
                dst[2] = static_cast<std::uint8_t>((b * a + dst[2] * keep + 127) / 255);
                dst[3] = static_cast<std::uint8_t>(a + (dst[3] * keep + 127) / 255);
            }
        }
        // An image with no visible pixel adds no colour to the list.
        if (weight == 0) {
            continue;
        }
        // Images of one colour, such as the fills of many glyphs, pool their weight into one
        // entry.
        auto same =
            std::find_if(layer.colours.begin(), layer.colours.end(),
                         [&](const TextColour& c) { return c.r == r && c.g == g && c.b == b; });
        if (same != layer.colours.end()) {
            same->weight += weight;
        } else {
            layer.colours.push_back({static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                     static_cast<std::uint8_t>(b), weight});
        }
    }
    // Heaviest first, and stable so equal weights keep the order they were first seen in; the
    // burning code blends between the first two.
    std::stable_sort(layer.colours.begin(), layer.colours.end(),
                     [](const TextColour& a, const TextColour& b) { return a.weight > b.weight; });
    return layer;
}

std::string FindSubtitlesBeside(const std::string& moviePath) {
    namespace fs = std::filesystem;
    const fs::path movie(moviePath);
    auto lower = [](std::string s) {
        std::transform(s.begin(), s.end(), s.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return s;
    };
    // Stems and extensions are compared in lower case, so Movie.SRT matches movie.mkv.
    const std::string stem = lower(movie.stem().string());
    fs::path folder = movie.parent_path();
    // A bare file name has no parent, so the current directory is searched.
    if (folder.empty()) {
        folder = ".";
    }
    std::error_code ec;
    std::vector<std::string> found;
    // The error_code overload does not throw; a folder that cannot be read yields no candidates.
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        const fs::path& p = entry.path();
        const std::string ext = lower(p.extension().string());
        if ((ext == ".srt" || ext == ".ass" || ext == ".ssa") && lower(p.stem().string()) == stem &&
            entry.is_regular_file(ec)) {
            found.push_back(p.string());
        }
    }
    // Several candidates (INTRO.srt and intro.ass): the first by name, every time.
    std::sort(found.begin(), found.end());
    // The sort compares bytes, so upper-case names come first; the result is empty when nothing
    // matched.
    return found.empty() ? std::string() : found.front();
}

} // namespace orvane::subtitles
