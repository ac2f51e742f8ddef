/*
 * Builds the subtitle cases as text in memory: small ASS and SRT makers wrap one override or text
 * in a one-cue script, and each list pairs a file name with its text and the expected start of its
 * refusal reason. HostileSubtitles holds files meant to be refused; EdgeSubtitles holds files
 * meant to pass, each sitting just inside a limit that its hostile twin crosses.
 */
#include "HostileSubtitles.h"

namespace orvane::testing {
namespace {

// An ASS script (libass's default 384x288 script size unless `playRes`
// says otherwise) with one cue from 0:01 to `end` (0:05) holding `text`.
std::string Ass(const std::string& text, const std::string& playRes = "",
                const std::string& fontSize = "20", const std::string& end = "0:00:05.00") {
    // `playRes` goes in verbatim right after ScriptType, so it must end with its own newline, as
    // in "PlayResX: 1\nPlayResY: 1\n". An empty one leaves only the blank line before the styles
    // section. `fontSize` is the Default style's size, which a `\fs` override in the text
    // replaces.
    return "[Script Info]\nScriptType: v4.00+\n" + playRes +
           "\n[V4+ Styles]\n"
           "Format: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, OutlineColour, "
           "BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, Spacing, Angle, "
           "BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, Encoding\n"
           "Style: Default,DejaVu Sans," +
           fontSize +
           ",&H00FFFFFF,&H000000FF,&H00000000,&H00000000,0,0,0,0,100,100,0,0,1,2,0,2,10,10,10,1\n"
           "\n[Events]\n"
           "Format: Layer, Start, End, Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
           "Dialogue: 0,0:00:01.00," +
           end + ",Default,,0,0,0,," + text + "\n";
}

// One SRT cue numbered 1, starting at 1 s and ending at `end`, with no blank line after it.
std::string Srt(const std::string& text, const std::string& end = "00:00:05,000") {
    return "1\n00:00:01,000 --> " + end + "\n" + text + "\n";
}

// libass's default 384x288 script: at 320x200 one script unit is 0.69
// pixels high, 0.83 wide. Every cue from 0:01 to 0:11.
std::string EdgeAss(const std::string& text) {
    return Ass(text, "", "20", "0:00:11.00");
}

// The SRT counterpart of EdgeAss: the same 0:01 to 0:11 span, in SRT's comma form.
std::string EdgeSrt(const std::string& text) {
    return Srt(text, "00:00:11,000");
}

// The final size is reserved up front, so the 400000 appends of "word " never reallocate on the
// way. An `n` of 0 gives an empty string.
std::string Repeat(const std::string& s, std::size_t n) {
    std::string out;
    out.reserve(s.size() * n);
    for (std::size_t i = 0; i < n; ++i)
        out += s;
    return out;
}

} // namespace

// Every cue made here starts at 1 s, so each reason begins with the same "cue 1 (0:01.0): "
// prefix. The one exception is many-at-once, whose refused cue is the 65th.
std::vector<HostileSubtitle> HostileSubtitles() {
    const std::string cue = "cue 1 (0:01.0): ";
    // Cues 1 to 100 all run from 1 s to 5 s, each followed by a blank line. The reason names cue
    // 65, so 64 cues showing at once still pass, and EdgeSubtitles stays at that count.
    std::string manyAtOnce;
    for (int i = 1; i <= 100; ++i)
        manyAtOnce += std::to_string(i) + "\n00:00:01,000 --> 00:00:05,000\nline " +
                      std::to_string(i) + "\n\n";
    // Reasons are only prefixes of the full message. Worked example: three `\fs+100` steps from
    // the style's 20 give the expected 26620, which is 20 × 11 × 11 × 11. With a 1 x 1 script,
    // even the style's own size 20 is refused.
    return {
        {"font-size.ass", Ass("{\\fs10000}Hello world"), cue + "font size 10000 is above"},
        {"style-font-size.ass", Ass("Hello world", "", "10000"), cue + "font size 10000 is above"},
        {"relative-font-size.ass", Ass("{\\fs+100\\fs+100\\fs+100}Hello"),
         cue + "font size 26620 is above"},
        {"tiny-script.ass", Ass("Hello", "PlayResX: 1\nPlayResY: 1\n"),
         cue + "font size 20 is above"},
        {"scale.ass", Ass("{\\fscx100000\\fscy100000}Hello world"),
         cue + "vertical scale 100000 % is above"},
        {"animated-scale.ass", Ass("{\\t(\\fscx100000)}Hello world"),
         cue + "horizontal scale 100000 % is above"},
        {"border.ass", Ass("{\\bord999}Hello world"), cue + "border 999 is above"},
        {"x-border.ass", Ass("{\\xbord5000}Hello world"), cue + "border 5000 is above"},
        {"shadow.ass", Ass("{\\shad5000}Hello world"), cue + "shadow 5000 is above"},
        {"blur.ass", Ass("{\\blur5000}Hello world"), cue + "blur 5000 is above"},
        {"blur-passes.ass", Ass("{\\be1000}Hello world"), cue + "blur passes (\\be) 1000 is above"},
        {"spacing.ass", Ass("{\\fsp100000}Hello world"), cue + "spacing 100000 is above"},
        {"shear.ass", Ass("{\\fax100}Hello world"), cue + "shear 100 is above"},
        {"drawing.ass", Ass("{\\p1}m 0 0 l 100000 0 100000 100000 0 100000{\\p0}"),
         cue + "a drawing of"},
        {"combining-accents.srt", Srt("a" + Repeat("\xCC\x81", 200000)),
         cue + "its text of 200001 characters is above"},
        {"unclosed-font-tags.srt", Srt(Repeat("<font color=\"#ff0000\">x", 50000)),
         cue + "its text of"},
        {"long-line.srt", Srt(Repeat("word ", 400000)), cue + "its text of 1999999 characters"},
        {"large-text.srt", Srt(Repeat("WWWWWWWWW ", 300)), cue + "the text showing with it"},
        {"many-at-once.srt", manyAtOnce, "cue 65 (0:01.0): it makes 65 cues show at once"},
        {"rotated-line.ass", Ass("{\\q2\\frz45\\frx30}" + Repeat("Rotated text ", 40)),
         cue + "the text showing with it would cover"},
    };
}

// Sixty-four cues, all from 1 s to 11 s and pinned top-left by `\an7`: one fewer than the 65 at
// which many-at-once is refused.
std::vector<HostileSubtitle> EdgeSubtitles() {
    std::string many;
    for (int i = 0; i < 64; ++i)
        many += "00:00:01,000 --> 00:00:11,000\n{\\an7}line " + std::to_string(i) + "\n\n";
    // An empty reason marks a file that must be accepted. The drawing's 380 x 285 box stays just
    // inside the default 384 x 288 script.
    return {
        {"edge-font-size.ass", EdgeAss("{\\fs570}W"), ""},
        {"edge-scale.ass", EdgeAss("{\\fscx1900\\fscy1900}W"), ""},
        {"edge-border.ass", EdgeAss("{\\bord48}Hello world"), ""},
        {"edge-blur.ass", EdgeAss("{\\blur24\\bord20}Hi"), ""},
        {"edge-blur-passes.ass", EdgeAss("{\\be32\\bord30\\fs60}Hello"), ""},
        {"edge-shadow.ass", EdgeAss("{\\shad96\\bord20\\fs80}Hello"), ""},
        {"edge-spacing.ass", EdgeAss("{\\fsp90}Hello wide world"), ""},
        {"edge-shear.ass", EdgeAss("{\\fax2\\fay2\\fs60}Hello"), ""},
        {"edge-rotation.ass", EdgeAss("{\\frz45\\frx30}Rotated sign text"), ""},
        {"edge-drawing.ass", EdgeAss("{\\p1}m 0 0 l 380 0 380 285 0 285{\\p0}"), ""},
        {"edge-combining.srt", EdgeSrt("a" + Repeat("\xCC\x81", 600)), ""},
        {"edge-text.srt", EdgeSrt(Repeat("Sixty-four words and more in a cue. ", 15)), ""},
        {"edge-many-at-once.srt", many, ""},
    };
}

} // namespace orvane::testing
