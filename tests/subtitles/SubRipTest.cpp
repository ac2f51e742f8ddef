/*
 * This is a table-driven test of ParseSubRip. Each Case holds a file's text and either the cues it
 * must yield or the line its error must name. Expected cue times are in milliseconds, and text
 * comes back with line breaks as \N and tags turned into ASS override blocks. Cues stay in file
 * order even when they overlap or run backwards in time. A bad file yields an error message and no
 * cues.
 */
#include "subtitles/SubRip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane::subtitles {
namespace {

// An expected cue, with times in milliseconds.
struct Cue {
    std::int64_t start, end;
    std::string text;
};

struct Case {
    const char* name;
    std::string file;
    std::vector<Cue> cues;
    // Zero means the file must parse. Otherwise it is the 1-based line the message must begin
    // with.
    int errorLine = 0;
    // Lets gtest print a case by its name rather than as raw bytes.
    friend void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }
};

const std::vector<Case>& Cases() {
    static const std::vector<Case> cases = {
        {"plain",
         "1\n00:00:01,000 --> 00:00:02,500\nHello\n\n2\n00:00:03,000 --> 00:00:04,000\nBye\n",
         {{1000, 2500, "Hello"}, {3000, 4000, "Bye"}}},
        {"bom_and_crlf",
         "\xEF\xBB\xBF"
         "1\r\n00:00:01,000 --> 00:00:02,000\r\nOne\r\nTwo\r\n\r\n",
         {{1000, 2000, "One\\NTwo"}}},
        {"old_mac_cr",
         "1\r00:00:01,000 --> 00:00:02,000\rA\r\r2\r00:00:02,000 --> 00:00:03,000\rB",
         {{1000, 2000, "A"}, {2000, 3000, "B"}}},
        {"no_final_blank_line", "1\n00:00:00,000 --> 00:00:00,040\nlast", {{0, 40, "last"}}},
        {"tags_become_overrides",
         "1\n00:00:01,000 --> 00:00:02,000\n<i>it</i> <B>bold</B> <font "
         "color=\"#FF8000\">o</font>\n",
         {{1000, 2000, "{\\i1}it{\\i0} {\\b1}bold{\\b0} {\\c&H0080FF&}o{\\c}"}}},
        {"overlapping_and_out_of_order",
         "2\n00:00:05,000 --> 00:00:09,000\nlater\n\n1\n00:00:01,000 --> 00:00:06,000\nfirst\n",
         {{5000, 9000, "later"}, {1000, 6000, "first"}}},
        {"over_an_hour",
         "1\n01:02:03,004 --> 123:00:00,000\nlong\n",
         {{3723004, 442800000, "long"}}},
        {"dot_short_ms_no_number_position_hints",
         "00:00:01.5 --> 00:00:02.25  X1:10 X2:20 Y1:5 Y2:9\ntext\n\n\n\n",
         {{1500, 2250, "text"}}},
        {"empty_text_and_extra_blank_lines",
         "\n\n1\n00:00:01,000 --> 00:00:02,000\n\n\n",
         {{1000, 2000, ""}}},
        {"utf8_kept",
         "1\n00:00:01,000 --> 00:00:02,000\nÉté Привет Ελλάδα\n",
         {{1000, 2000, "Été Привет Ελλάδα"}}},
        // Bad lines: reported with their number, nothing kept.
        {"text_where_a_cue_starts", "1\n00:00:01,000 --> 00:00:02,000\nA\n\nstray text\n", {}, 5},
        {"number_without_time", "1\n00:00:01,000 --> 00:00:02,000\nA\n\n2\n\n", {}, 6},
        {"bad_time_line", "1\n00:00:01,000 -> 00:00:02,000\nA\n", {}, 2},
        {"minutes_over_59", "1\n00:61:01,000 --> 01:02:00,000\nA\n", {}, 2},
        {"end_before_start", "\r\n1\r\n00:00:03,000 --> 00:00:02,000\r\nA\r\n", {}, 3},
        {"junk_after_time", "1\n00:00:01,000 --> 00:00:02,000x\nA\n", {}, 2},
        {"not_utf8", "1\n00:00:01,000 --> 00:00:02,000\nok\ncaf\xE9\n", {}, 4},
    };
    return cases;
}

class SubRipCases : public ::testing::TestWithParam<Case> {};

TEST_P(SubRipCases, ParsesAsPlayersDo) {
    const Case& c = GetParam();
    const auto r = ParseSubRip(c.file);
    if (c.errorLine != 0) {
        // A bad file must produce no result, only an error.
        ASSERT_FALSE(r);
        // "line N: " and then what is wrong with it.
        const std::string& why = r.Error().Message();
        const std::string line = "line " + std::to_string(c.errorLine) + ": ";
        // rfind with position 0 tests for a prefix: the message must begin with "line N: ".
        EXPECT_EQ(why.rfind(line, 0), 0u) << why;
        // Something must follow the prefix to say what is wrong.
        EXPECT_GT(why.size(), line.size()) << why;
        return;
    }
    ASSERT_TRUE(r) << r.Error().Message();
    // The count is checked first so the loop below can index both vectors.
    ASSERT_EQ(r->size(), c.cues.size());
    for (std::size_t i = 0; i < c.cues.size(); ++i) {
        EXPECT_EQ((*r)[i].startMs, c.cues[i].start) << i;
        EXPECT_EQ((*r)[i].endMs, c.cues[i].end) << i;
        EXPECT_EQ((*r)[i].text, c.cues[i].text) << i;
    }
}

// Names each instance after Case::name, so a failure reads as, for example,
// Table/SubRipCases.ParsesAsPlayersDo/plain.
INSTANTIATE_TEST_SUITE_P(Table, SubRipCases, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace orvane::subtitles
