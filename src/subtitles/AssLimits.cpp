/*
 * Estimates, before libass draws a track, whether any of it would pass the bounds of
 * SubtitleLimits.h for a picture of a given size. Script units are converted to output pixels
 * once. Each event is then walked from its style through its override blocks, and the values in
 * force are tracked in a Look that CheckLook bounds after every change. Text runs add glyph-box
 * areas, and drawing runs add their extents. CheckAssLimits returns the first event's reason, then
 * sweeps the events in start order to bound how many show at once and the area they cover
 * together.
 */
#include "AssLimits.h"

#include "SubtitleLimits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <queue>
#include <string_view>
#include <vector>

namespace orvane::subtitles {
namespace {

// How many output pixels one unit of the script is: libass scales the
// script's PlayResX x PlayResY to the picture, borders and shadows too when
// ScaledBorderAndShadow is set (and never by less than a pixel otherwise).
struct Units {
    // ux and uy scale script x and y to pixels; bu scales borders, shadows and blur.
    double ux = 1, uy = 1, bu = 1;
    int width = 0, height = 0;
};

Units UnitsOf(const ASS_Track& track, int width, int height) {
    // libass's defaults for a script that gives one or none of the two.
    int resX = track.PlayResX, resY = track.PlayResY;
    // With only PlayResX 640, resY becomes 640*3/4 = 480; with only PlayResY 1024, resX becomes
    // 1280 by the special case; max(1, ...) keeps a tiny resolution from giving a zero divisor.
    if (resX <= 0 && resY <= 0) {
        resX = 384;
        resY = 288;
    } else if (resY <= 0) {
        resY = resX == 1280 ? 1024 : std::max(1, resX * 3 / 4);
    } else if (resX <= 0) {
        resX = resY == 1024 ? 1280 : std::max(1, resY * 4 / 3);
    }
    Units u;
    u.width = width;
    u.height = height;
    u.ux = static_cast<double>(width) / resX;
    u.uy = static_cast<double>(height) / resY;
    // For a 384x288 script on a 1080-pixel-high picture, uy and bu are both 3.75; on a
    // 144-pixel-high picture uy is 0.5, and bu is 1 unless borders are scaled.
    u.bu = track.ScaledBorderAndShadow ? u.uy : std::max(u.uy, 1.0);
    return u;
}

// The overrides in force at a point of an event's text.
struct Look {
    double fs = 0, scx = 100, scy = 100;
    double bordX = 0, bordY = 0, shadX = 0, shadY = 0;
    double blur = 0, be = 0, fsp = 0, fax = 0, fay = 0;
    int p = 0; // drawing mode and its scale: coordinates are divided by 2^(p-1)
    bool rotated = false;
};

Look FromStyle(const ASS_Style& s) {
    Look l;
    l.fs = s.FontSize;
    // Style scales are fractions while override tags are percent; Look keeps percent so both are
    // handled alike.
    l.scx = s.ScaleX * 100;
    l.scy = s.ScaleY * 100;
    l.bordX = l.bordY = s.Outline;
    l.shadX = l.shadY = s.Shadow;
    l.blur = s.Blur;
    l.fsp = s.Spacing;
    l.rotated = s.Angle != 0;
    return l;
}

// True also for NaN, which compares false with everything.
bool Over(double v, double limit) {
    return !(std::fabs(v) <= limit);
}

std::string Number(double v) {
    char s[32];
    // %.10g keeps reasons short, printing a huge value as 1e+300 rather than hundreds of digits.
    std::snprintf(s, sizeof s, "%.10g", v);
    return s;
}

std::string Above(const char* what, double value, double limit, const Units& u,
                  const char* unit = "") {
    return std::string(what) + " " + Number(value) + unit + " is above the limit of " +
           Number(std::floor(limit)) + unit + " for a " + std::to_string(u.width) + "x" +
           std::to_string(u.height) + " picture";
}

// The first value of `l` past its bound, or empty.
std::string CheckLook(const Look& l, const Units& u) {
    const double w = u.width, h = u.height;
    const double glyph = kMaxGlyphTimesPicture;
    // Each bound compares a size in pixels with a multiple of the picture, and the message
    // converts the bound back to script units: with uy 2 and a 1080-pixel height, a bound of
    // kMaxGlyphTimesPicture*1080 pixels is reported as kMaxGlyphTimesPicture*540.
    if (Over(l.fs * u.uy, glyph * h))
        return Above("font size", l.fs, glyph * h / u.uy, u);
    // Keeps a zero font size from giving a zero divisor in the reported scale limits.
    const double fs = std::max(std::fabs(l.fs), 1e-9);
    if (Over(fs * u.uy * l.scy / 100, glyph * h))
        return Above("vertical scale", l.scy, glyph * h / (fs * u.uy) * 100, u, " %");
    if (Over(fs * u.ux * l.scx / 100, glyph * w))
        return Above("horizontal scale", l.scx, glyph * w / (fs * u.ux) * 100, u, " %");
    for (double b : {l.bordX, l.bordY})
        if (Over(b * u.bu, kMaxBorderOfPicture * h))
            return Above("border", b, kMaxBorderOfPicture * h / u.bu, u);
    for (double s : {l.shadX, l.shadY})
        if (Over(s * u.bu, kMaxShadowOfPicture * h))
            return Above("shadow", s, kMaxShadowOfPicture * h / u.bu, u);
    if (Over(l.blur * u.bu, kMaxBlurOfPicture * h))
        return Above("blur", l.blur, kMaxBlurOfPicture * h / u.bu, u);
    if (Over(l.be, kMaxBlurPasses))
        return Above("blur passes (\\be)", l.be, kMaxBlurPasses, u);
    if (Over(l.fsp * u.ux, kMaxSpacingOfPicture * w))
        return Above("spacing", l.fsp, kMaxSpacingOfPicture * w / u.ux, u);
    for (double s : {l.fax, l.fay})
        if (Over(s, kMaxShear))
            return Above("shear", s, kMaxShear, u);
    return {};
}

// The box of a glyph drawn with `l`: as wide as a whole em (more than most
// glyphs), with its outline, shadow, blur and spacing.
struct Box {
    double w = 0, h = 0;
};

Box GlyphBox(const Look& l, const Units& u) {
    // With fs 20, uy 2 and scy 150, emY is 60 pixels; emX uses ux and scx the same way.
    const double emX = std::fabs(l.fs * u.ux * l.scx / 100);
    const double emY = std::fabs(l.fs * u.uy * l.scy / 100);
    // Scales above 100% widen the border padding in proportion; smaller scales leave it unchanged,
    // so this never shrinks the estimate.
    const double grow = std::max(1.0, std::max(std::fabs(l.scx), std::fabs(l.scy)) / 100);
    // The outline is counted on both sides and the shadow once, as an offset.
    const double pad = 2 * std::max(std::fabs(l.bordX), std::fabs(l.bordY)) * u.bu * grow +
                       std::max(std::fabs(l.shadX), std::fabs(l.shadY)) * u.bu +
                       6 * std::fabs(l.blur) * u.bu + 2 * std::fabs(l.be) + 2;
    // Shear adds the other axis's size: \fax 0.5 on a 40-pixel-high em widens the box by 20
    // pixels.
    const double w = emX + std::fabs(l.fsp) * u.ux + std::fabs(l.fax) * emY + pad;
    const double h = emY + std::fabs(l.fay) * emX + pad;
    return {w, h};
}

// A number as libass reads an override's argument (sign, digits, fraction,
// exponent); nullopt-like false when there is none.
bool ReadNumber(std::string_view s, std::size_t& at, double& value) {
    char buffer[40];
    std::size_t n = 0;
    // At most 39 characters are copied, leaving room for the terminator; a longer number is read
    // from its first 39.
    while (at + n < s.size() && n + 1 < sizeof buffer) {
        const char c = s[at + n];
        if (!(std::isdigit(static_cast<unsigned char>(c)) || c == '.' || c == '+' || c == '-' ||
              c == 'e' || c == 'E'))
            break;
        buffer[n] = c;
        ++n;
    }
    buffer[n] = '\0';
    char* end = nullptr;
    // strtod stops where the number can no longer go on, and at advances only past the part used,
    // leaving the "-3" of "2-3" for the next read.
    value = std::strtod(buffer, &end);
    if (end == buffer)
        return false;
    at += static_cast<std::size_t>(end - buffer);
    return true;
}

const ASS_Style& StyleOf(const ASS_Track& track, int index) {
    // An out-of-range style index falls back to the track's default style, or to style 0 when that
    // is out of range too; CheckAssLimits has already required n_styles to be positive.
    if (index < 0 || index >= track.n_styles)
        index = track.default_style >= 0 && track.default_style < track.n_styles
                    ? track.default_style
                    : 0;
    return track.styles[index];
}

// What one event costs: its reason when a value is past its bound, else the
// area its glyphs may cover.
struct EventCost {
    std::string reason;
    double area = 0;
};

// One override block's tags (the text between '{' and '}') applied to `l`.
void ApplyOverrides(std::string_view block, const ASS_Track& track, const ASS_Style& style,
                    Look& l) {
    std::size_t at = 0;
    while ((at = block.find('\\', at)) != std::string_view::npos) {
        ++at;
        std::size_t nameEnd = at;
        while (nameEnd < block.size() && std::isalpha(static_cast<unsigned char>(block[nameEnd])))
            ++nameEnd;
        std::string_view name = block.substr(at, nameEnd - at);
        at = nameEnd;
        // \r resets to the event's style, or to the last style whose name matches; an empty name
        // or no match keeps the event's style.
        if (name == "r") {
            l = FromStyle(style);
            std::size_t e = at;
            while (e < block.size() && block[e] != '\\' && block[e] != ')')
                ++e;
            const std::string wanted(block.substr(at, e - at));
            for (int i = 0; i < track.n_styles && !wanted.empty(); ++i)
                if (track.styles[i].Name && wanted == track.styles[i].Name)
                    l = FromStyle(track.styles[i]);
            continue;
        }
        // Tags whose names run into others (fsp, fscx): the longest first.
        static constexpr struct {
            std::string_view tag;
            double Look::*field;
            double Look::*also;
        } kTags[] = {
            {"fscx", &Look::scx, nullptr},        {"fscy", &Look::scy, nullptr},
            {"fsp", &Look::fsp, nullptr},         {"xbord", &Look::bordX, nullptr},
            {"ybord", &Look::bordY, nullptr},     {"bord", &Look::bordX, &Look::bordY},
            {"xshad", &Look::shadX, nullptr},     {"yshad", &Look::shadY, nullptr},
            {"shad", &Look::shadX, &Look::shadY}, {"blur", &Look::blur, nullptr},
            {"be", &Look::be, nullptr},           {"fax", &Look::fax, nullptr},
            {"fay", &Look::fay, nullptr},
        };
        double value = 0;
        // The sign is looked at before reading, since ReadNumber consumes it.
        const bool relative = at < block.size() && (block[at] == '+' || block[at] == '-');
        if (name == "fs") {
            if (!ReadNumber(block, at, value))
                continue;
            // \fs+N and \fs-N change the size by N tenths.
            l.fs = relative ? l.fs * (1 + value / 10) : value;
            // A zero or negative size goes back to the style's; NaN and infinities are kept, so
            // that CheckLook reports them.
            if (!(l.fs > 0) && std::isfinite(l.fs))
                l.fs = style.FontSize;
        } else if (name == "fscx" || name == "fscy") {
            // Animated between values, no shorter or longer than these.
            if (ReadNumber(block, at, value))
                (name == "fscx" ? l.scx : l.scy) = value;
        } else if (name == "fr" || name == "frx" || name == "fry" || name == "frz") {
            // One nonzero rotation marks the whole event as rotated, since CostOf never clears the
            // flag.
            if (ReadNumber(block, at, value) && value != 0)
                l.rotated = true;
        } else if (name == "p") {
            // Only values between 0 and 64 set the drawing scale, truncated to an integer; others
            // turn drawing mode off.
            if (ReadNumber(block, at, value))
                l.p = value > 0 && value < 64 ? static_cast<int>(value) : 0;
        } else {
            // Tags not in the table are skipped, and the search goes on at the next backslash.
            for (const auto& t : kTags) {
                if (name == t.tag && ReadNumber(block, at, value)) {
                    l.*(t.field) = value;
                    if (t.also)
                        l.*(t.also) = value;
                }
            }
        }
    }
}

// A drawing's commands ("m 0 0 l 100 0 100 100"): its extent in pixels.
std::string CheckDrawing(std::string_view text, const Look& l, const Units& u, double& area,
                         double& length) {
    // With \p3, ux 2 and scx 100, a coordinate of 400 is 400*2/4 = 200 pixels.
    const double scale = std::ldexp(1.0, 1 - l.p);
    const double sx = u.ux * std::fabs(l.scx) / 100 * scale;
    const double sy = u.uy * std::fabs(l.scy) / 100 * scale;
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    bool seen[2] = {false, false};
    int axis = 0; // coordinates alternate: x, y, x, y ...
    std::size_t at = 0;
    while (at < text.size()) {
        double v = 0;
        // Command letters and spaces are not numbers and are stepped over one character at a time.
        if (!ReadNumber(text, at, v)) {
            ++at;
            continue;
        }
        const double px = v * (axis == 0 ? sx : sy);
        lo[axis] = seen[axis] ? std::min(lo[axis], px) : px;
        hi[axis] = seen[axis] ? std::max(hi[axis], px) : px;
        seen[axis] = true;
        axis = 1 - axis;
    }
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    if (Over(w, kMaxDrawingTimesPicture * u.width) || Over(h, kMaxDrawingTimesPicture * u.height)) {
        char s[160];
        std::snprintf(s, sizeof s, "a drawing of %.0fx%.0f pixels is above the limit of %.0fx%.0f",
                      w, h, kMaxDrawingTimesPicture * u.width, kMaxDrawingTimesPicture * u.height);
        return std::string(s) + " for a " + std::to_string(u.width) + "x" +
               std::to_string(u.height) + " picture";
    }
    // Each drawing adds its box with one pixel of margin on each side, and adds its width plus
    // height to the line length used for rotation.
    area += (w + 2) * (h + 2);
    length += w + h;
    return {};
}

EventCost CostOf(const ASS_Track& track, const ASS_Event& event, const Units& u) {
    EventCost cost;
    const std::string_view text = event.Text ? event.Text : "";
    std::size_t characters = 0;
    // Counts UTF-8 code points by skipping continuation bytes.
    for (char c : text)
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > kMaxEventCharacters) {
        cost.reason = "its text of " + std::to_string(characters) +
                      " characters is above the limit of " + std::to_string(kMaxEventCharacters);
        return cost;
    }
    const ASS_Style& style = StyleOf(track, event.Style);
    Look l = FromStyle(style);
    // The style alone is checked first, so a bad style is reported even when the event has no
    // overrides.
    if (cost.reason = CheckLook(l, u); !cost.reason.empty())
        return cost;
    // A rotated line's bitmap is the box around it turned: as wide and as
    // high as the line is long.
    bool rotated = l.rotated;
    double length = 0, height = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text[at] == '{') {
            const std::size_t close = text.find('}', at);
            // A '{' with no '}' after it is taken as plain text, up to the next '{'.
            if (close != std::string_view::npos) {
                ApplyOverrides(text.substr(at + 1, close - at - 1), track, style, l);
                if (cost.reason = CheckLook(l, u); !cost.reason.empty())
                    return cost;
                rotated = rotated || l.rotated;
                at = close + 1;
                continue;
            }
        }
        // Starting the search at at+1 keeps an unclosed '{' inside its own run.
        std::size_t next = text.find('{', at + 1);
        if (next == std::string_view::npos)
            next = text.size();
        const std::string_view run = text.substr(at, next - at);
        if (l.p > 0) {
            if (cost.reason = CheckDrawing(run, l, u, cost.area, length); !cost.reason.empty())
                return cost;
        } else {
            std::size_t glyphs = 0;
            for (std::size_t i = 0; i < run.size(); ++i) {
                // \N and \n add no glyph; the estimate still treats the event as one long line.
                if (run[i] == '\\' && i + 1 < run.size() &&
                    (run[i + 1] == 'N' || run[i + 1] == 'n'))
                    ++i; // a line break, no glyph
                else if ((static_cast<unsigned char>(run[i]) & 0xC0) != 0x80)
                    ++glyphs;
            }
            const Box box = GlyphBox(l, u);
            cost.area += static_cast<double>(glyphs) * box.w * box.h;
            length += static_cast<double>(glyphs) * box.w;
            // height keeps the tallest glyph box, used as the line's thickness for the rotated
            // bound.
            height = std::max(height, box.h);
        }
        at = next;
    }
    if (rotated)
        cost.area = std::max(cost.area, (length + height) * (length + height));
    return cost;
}

} // namespace

std::string CueTime(long long ms) {
    if (ms < 0)
        ms = 0;
    // Times are truncated to tenths: 3723456 ms prints as 1:02:03.4.
    const long long tenths = ms / 100;
    const long long seconds = tenths / 10, minutes = seconds / 60, hours = minutes / 60;
    char s[48];
    if (hours > 0)
        std::snprintf(s, sizeof s, "%lld:%02lld:%02lld.%lld", hours, minutes % 60, seconds % 60,
                      tenths % 10);
    else
        std::snprintf(s, sizeof s, "%lld:%02lld.%lld", minutes, seconds % 60, tenths % 10);
    return s;
}

std::string CheckAssLimits(const ASS_Track& track, int width, int height) {
    // With no picture size or no styles, nothing is measured and an empty reason is returned.
    if (width <= 0 || height <= 0 || track.n_styles <= 0)
        return {};
    const Units u = UnitsOf(track, width, height);
    const auto cue = [&](int i) {
        return "cue " + std::to_string(i + 1) + " (" + CueTime(track.events[i].Start) + "): ";
    };
    std::vector<double> areas(static_cast<std::size_t>(std::max(track.n_events, 0)));
    for (int i = 0; i < track.n_events; ++i) {
        EventCost cost = CostOf(track, track.events[i], u);
        if (!cost.reason.empty())
            return cue(i) + cost.reason;
        areas[static_cast<std::size_t>(i)] = cost.area;
    }

    // The events showing at once, in the order they start.
    std::vector<int> order(areas.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    // stable_sort keeps file order among cues that start together, so of those the one later in
    // the file is reported.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return track.events[a].Start < track.events[b].Start; });
    using Showing = std::pair<long long, int>; // end, event
    // A min-heap on end time: the top is the cue ending soonest, so the cues that ended by the new
    // cue's start are removed first.
    std::priority_queue<Showing, std::vector<Showing>, std::greater<>> showing;
    double area = 0;
    const double picture = static_cast<double>(width) * height;
    for (int i : order) {
        const ASS_Event& e = track.events[i];
        if (e.Duration <= 0)
            continue;
        // A cue ending exactly when another starts is not counted as showing with it.
        while (!showing.empty() && showing.top().first <= e.Start) {
            area -= areas[static_cast<std::size_t>(showing.top().second)];
            showing.pop();
        }
        showing.push({e.Start + e.Duration, i});
        area += areas[static_cast<std::size_t>(i)];
        if (showing.size() > kMaxEventsAtOnce)
            return cue(i) + "it makes " + std::to_string(showing.size()) +
                   " cues show at once, above the limit of " + std::to_string(kMaxEventsAtOnce);
        // Three cues showing together, each covering half the picture, cover 1.5 times the
        // picture.
        if (area > kMaxAreaTimesPicture * picture) {
            char s[200];
            std::snprintf(s, sizeof s,
                          "the text showing with it would cover %.1f times the picture, above "
                          "the limit of %.0f for a %dx%d picture",
                          area / picture, kMaxAreaTimesPicture, width, height);
            return cue(i) + s;
        }
    }
    return {};
}

} // namespace orvane::subtitles
