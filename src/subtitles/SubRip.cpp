/*
 * Parses SubRip text into cues with millisecond times and ASS-formatted text, failing with the
 * 1-based number of the first line it cannot read. ParseSubRip cuts the text into lines once and
 * walks them: an optional cue number, a time line read through ReadTimeLine and ReadTime, then
 * text lines checked as UTF-8 and converted by ConvertTags up to the next blank line.
 */
#include "SubRip.h"

#include <cctype>
#include <optional>

namespace orvane::subtitles {
namespace {

// The file cut into lines, whatever their ends (CRLF, LF or CR).
std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(text.substr(start, i - start));
            // CR followed by LF is one line end, so line numbers agree in CRLF, LF and CR files:
            // "a\r\nb" and "a\nb" both give "a" and "b", while "a\n\nb" gives an empty line
            // between them.
            if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
                ++i;
            }
            start = i + 1;
        }
    }
    // Text after the last line end is a line of its own; a final line end adds no empty line.
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
        s.remove_suffix(1);
    }
    return s;
}

bool IsDigits(std::string_view s) {
    if (s.empty()) {
        return false;
    }
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) {
            return false;
        }
    }
    return true;
}

// Reads up to `maxDigits` digits (at least one) into value.
bool ReadNumber(std::string_view& s, std::size_t maxDigits, std::int64_t& value) {
    std::size_t n = 0;
    value = 0;
    // At most maxDigits digits are consumed, so nine-digit hours fit easily; any further digits
    // stay in s for the caller to refuse.
    while (n < s.size() && n < maxDigits && std::isdigit(static_cast<unsigned char>(s[n]))) {
        value = value * 10 + (s[n] - '0');
        ++n;
    }
    s.remove_prefix(n);
    return n > 0;
}

bool Expect(std::string_view& s, char c) {
    if (s.empty() || s.front() != c) {
        return false;
    }
    s.remove_prefix(1);
    return true;
}

// HH:MM:SS,mmm (or '.'); hours of any length up to nine digits.
std::optional<std::int64_t> ReadTime(std::string_view& s) {
    std::int64_t h = 0, m = 0, sec = 0, ms = 0;
    if (!ReadNumber(s, 9, h) || !Expect(s, ':') || !ReadNumber(s, 2, m) || !Expect(s, ':') ||
        !ReadNumber(s, 2, sec)) {
        return std::nullopt;
    }
    if (s.empty() || (s.front() != ',' && s.front() != '.')) {
        return std::nullopt;
    }
    s.remove_prefix(1);
    std::string_view before = s;
    // A fourth millisecond digit is left in s, and ReadTimeLine then refuses the line, as with
    // 00:00:01,0005.
    if (!ReadNumber(s, 3, ms)) {
        return std::nullopt;
    }
    // "1,5" means half a second, as "1,500".
    for (std::size_t digits = before.size() - s.size(); digits < 3; ++digits) {
        ms *= 10;
    }
    // Minutes and seconds are range-checked only after every field has been read.
    if (m >= 60 || sec >= 60) {
        return std::nullopt;
    }
    return ((h * 60 + m) * 60 + sec) * 1000 + ms;
}

// "start --> end", perhaps followed by position hints that are ignored.
bool ReadTimeLine(std::string_view line, std::int64_t& start, std::int64_t& end) {
    line = Trim(line);
    auto a = ReadTime(line);
    line = Trim(line);
    // The arrow may follow the start time with or without spaces between them.
    if (!a || line.substr(0, 3) != "-->") {
        return false;
    }
    line.remove_prefix(3);
    line = Trim(line);
    auto b = ReadTime(line);
    // Only whitespace may come straight after the end time, so 00:00:02,000x is refused while
    // trailing position hints pass.
    if (!b || (!line.empty() && line.front() != ' ' && line.front() != '\t')) {
        return false;
    }
    start = *a;
    end = *b;
    return true;
}

bool LooksLikeTimeLine(std::string_view line) {
    // Only decides the failure message and whether a cue may lack its number; ReadTimeLine does
    // the real check.
    return line.find("-->") != std::string_view::npos;
}

bool ValidUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t more = 0;
        // Lead bytes C0 and C1 and those above F4 are refused; the lead decides how many bytes of
        // the form 10xxxxxx must follow.
        if (c < 0x80) {
            more = 0;
        } else if ((c & 0xE0) == 0xC0 && c >= 0xC2) {
            more = 1;
        } else if ((c & 0xF0) == 0xE0) {
            more = 2;
        } else if ((c & 0xF8) == 0xF0 && c <= 0xF4) {
            more = 3;
        } else {
            return false;
        }
        // A sequence cut off by the end of the line is refused.
        if (more > s.size() - i - 1) {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) {
                return false;
            }
        }
        i += more + 1;
    }
    return true;
}

bool StartsWithNoCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        // Only s is lowered, so every prefix passed in must be written in lower case.
        if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) {
            return false;
        }
    }
    return true;
}

// <font color="#RRGGBB"> (or without quotes or #) as an ASS colour override.
std::optional<std::string> FontColour(std::string_view tag) {
    auto at = tag.find('=');
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    std::string_view v = tag.substr(at + 1);
    // Skips any mix of quotes, '#' and spaces, so color=#ff8000 and color='#FF8000' read alike;
    // anything after the first six digits is ignored.
    while (!v.empty() &&
           (v.front() == '"' || v.front() == '\'' || v.front() == '#' || v.front() == ' ')) {
        v.remove_prefix(1);
    }
    if (v.size() < 6) {
        return std::nullopt;
    }
    for (int i = 0; i < 6; ++i) {
        if (!std::isxdigit(static_cast<unsigned char>(v[static_cast<std::size_t>(i)]))) {
            return std::nullopt;
        }
    }
    std::string bgr;
    // ASS colours are written blue, green, red: #FF8000 becomes {\c&H0080FF&}.
    bgr += v.substr(4, 2);
    bgr += v.substr(2, 2);
    bgr += v.substr(0, 2);
    return "{\\c&H" + bgr + "&}";
}

// One text line with SubRip's tags turned into ASS overrides.
std::string ConvertTags(std::string_view line) {
    static constexpr struct {
        std::string_view tag;
        std::string_view ass;
    } kTags[] = {
        {"<i>", "{\\i1}"},  {"</i>", "{\\i0}"}, {"<b>", "{\\b1}"},
        {"</b>", "{\\b0}"}, {"<u>", "{\\u1}"},  {"</u>", "{\\u0}"},
        {"<s>", "{\\s1}"},  {"</s>", "{\\s0}"}, {"</font>", "{\\c}"},
    };
    std::string out;
    std::size_t i = 0;
    while (i < line.size()) {
        std::string_view rest = line.substr(i);
        bool matched = false;
        if (rest.front() == '<') {
            for (const auto& t : kTags) {
                if (StartsWithNoCase(rest, t.tag)) {
                    out += t.ass;
                    i += t.tag.size();
                    matched = true;
                    break;
                }
            }
            // A complete <font ...> tag is always consumed, but it yields an override only when
            // its colour is readable; a <font without a closing '>' stays as text.
            if (!matched && StartsWithNoCase(rest, "<font")) {
                auto close = rest.find('>');
                if (close != std::string_view::npos) {
                    if (auto colour = FontColour(rest.substr(0, close))) {
                        out += *colour;
                    }
                    i += close + 1;
                    matched = true;
                }
            }
        }
        // Anything else, including unknown tags such as <br>, is copied byte by byte.
        if (!matched) {
            out += line[i];
            ++i;
        }
    }
    return out;
}

} // namespace

Result<std::vector<SubRipCue>> ParseSubRip(std::string_view text) {
    std::vector<SubRipCue> cues;
    auto fail = [](int line, const std::string& why) {
        return Failure("line " + std::to_string(line) + ": " + why);
    };
    // The byte order mark is dropped before splitting so it cannot stick to the first line.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") {
        text.remove_prefix(3);
    }
    const auto lines = SplitLines(text);
    std::size_t i = 0;
    while (i < lines.size()) {
        const int number = static_cast<int>(i) + 1;
        std::string_view line = Trim(lines[i]);
        if (line.empty()) {
            ++i;
            continue;
        }
        // The cue number's value is neither checked nor kept; any all-digit line starts a cue, and
        // a non-blank time line must follow it.
        if (IsDigits(line)) {
            ++i;
            if (i >= lines.size() || Trim(lines[i]).empty()) {
                return fail(number + 1,
                            "a time line (00:00:01,000 --> 00:00:02,000) should follow cue " +
                                std::string(line));
            }
        } else if (!LooksLikeTimeLine(line)) {
            return fail(number, "not a cue number or a time line");
        }
        const int timeLine = static_cast<int>(i) + 1;
        SubRipCue cue;
        cue.line = timeLine;
        if (!ReadTimeLine(lines[i], cue.startMs, cue.endMs)) {
            return fail(timeLine, "not a time line like 00:00:01,000 --> 00:00:02,000");
        }
        // A zero-length cue is accepted; with its end exclusive it covers no frame.
        if (cue.endMs < cue.startMs) {
            return fail(timeLine, "the cue ends before it starts");
        }
        ++i;
        bool first = true;
        // Text runs to the next blank line or the end of the file; a cue with no text lines gets
        // empty text.
        while (i < lines.size() && !Trim(lines[i]).empty()) {
            if (!ValidUtf8(lines[i])) {
                return fail(static_cast<int>(i) + 1, "the text is not UTF-8");
            }
            if (!first) {
                // \N is ASS's forced line break.
                cue.text += "\\N";
            }
            cue.text += ConvertTags(lines[i]);
            first = false;
            ++i;
        }
        cues.push_back(std::move(cue));
    }
    return cues;
}

} // namespace orvane::subtitles
