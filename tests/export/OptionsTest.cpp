// The command lines of the tools: the one option reader they share, and the
// exporter's options as its outputs' rows declare them.
#include "ExportOptions.h"
#include "ExportOutput.h"
#include "OptionReader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace orvane {
namespace {

// argv for the readers: the strings live as long as the Args.
struct Args {
    explicit Args(std::vector<std::string> words) : words_(std::move(words)) {
        words_.insert(words_.begin(), "tool");
        for (std::string& w : words_)
            pointers_.push_back(w.data());
    }
    int argc() const { return static_cast<int>(pointers_.size()); }
    char** argv() { return pointers_.data(); }

  private:
    std::vector<std::string> words_;
    std::vector<char*> pointers_;
};

TEST(OptionReader, WholeNumbersAreDecimalAndFillTheValue) {
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        const char* text;
        std::optional<std::int64_t> number;
    } cases[] = {
        {"0", 0},
        {"42", 42},
        {"007", 7},
        {"-7", -7},
        {"9223372036854775807", kMax},
        {"-9223372036854775808", kMin},
        {"9223372036854775808", std::nullopt}, // past the type: refused, not clamped
        {"-9223372036854775809", std::nullopt},
        {"99999999999999999999999", std::nullopt},
        {"+7", std::nullopt},
        {" 7", std::nullopt},
        {"7 ", std::nullopt},
        {"7x", std::nullopt},
        {"0x10", std::nullopt},
        {"1e3", std::nullopt},
        {"1.0", std::nullopt},
        {"", std::nullopt},
        {"-", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseWholeNumber(c.text), c.number) << "'" << c.text << "'";
}

TEST(OptionReader, DecimalNumbersAreFinite) {
    const struct {
        const char* text;
        std::optional<double> number;
    } cases[] = {
        {"15", 15.0},          {"12.5", 12.5},         {"-0.25", -0.25},
        {".5", 0.5},           {"1e3", 1000.0},        {"1e999", std::nullopt},
        {"inf", std::nullopt}, {"nan", std::nullopt},  {"+1", std::nullopt},
        {" 1", std::nullopt},  {"1.5s", std::nullopt}, {"0x1p3", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseDecimalNumber(c.text), c.number) << "'" << c.text << "'";
}

// Arguments in order: options, their values (even when they look like
// options), names, "-" and everything after "--" as names.
TEST(OptionReader, ReadsArgumentsValuesAndNamesInOrder) {
    Args a({"in.png", "-o", "-x", "--ring", "4", "-", "", "--", "--ring", "-o"});
    OptionReader args(a.argc(), a.argv());
    std::vector<std::string> seen;
    while (const auto arg = args.Next()) {
        if (arg->positional) {
            seen.push_back("name " + std::string(arg->text));
        } else if (arg->text == "-o") {
            seen.push_back("output " + *args.Value());
        } else {
            ASSERT_EQ(arg->text, "--ring");
            seen.push_back("ring " + std::to_string(*args.Whole(2, 32, "wants a ring")));
        }
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"name in.png", "output -x", "ring 4", "name -",
                                              "name ", "name --ring", "name -o"}));
}

// Every refusal starts with the option and quotes the value as given.
TEST(OptionReader, RefusalsNameTheOptionAndTheValue) {
    const struct {
        std::vector<std::string> words;
        std::string says;
    } cases[] = {
        {{"--ring"}, "--ring needs a value"},
        {{"--ring", "1"}, "--ring wants 2 to 32, not '1'"},
        {{"--ring", "33"}, "--ring wants 2 to 32, not '33'"},
        {{"--ring", "-3"}, "--ring wants 2 to 32, not '-3'"},
        {{"--ring", "6 "}, "--ring wants 2 to 32, not '6 '"},
        {{"--ring", "18446744073709551622"}, "--ring wants 2 to 32, not '18446744073709551622'"},
        {{"--ring", ""}, "--ring wants 2 to 32, not ''"},
        {{"-t"}, "-t needs a value"},
        {{"-t", "0"}, "-t wants 0.5 to 600, not '0'"},
        {{"-t", "600.01"}, "-t wants 0.5 to 600, not '600.01'"},
        {{"-t", "inf"}, "-t wants 0.5 to 600, not 'inf'"},
    };
    for (const auto& c : cases) {
        Args a(c.words);
        OptionReader args(a.argc(), a.argv());
        const auto option = args.Next();
        ASSERT_TRUE(option && !option->positional);
        const std::string why = option->text == "-t"
                                    ? args.Decimal(0.5, 600, "wants 0.5 to 600").Error().Message()
                                    : args.Whole(2, 32, "wants 2 to 32").Error().Message();
        EXPECT_EQ(why, c.says);
    }
    // The edges of the range are in it.
    for (const char* edge : {"2", "32"}) {
        Args a({"--ring", edge});
        OptionReader args(a.argc(), a.argv());
        (void)args.Next();
        EXPECT_TRUE(args.Whole(2, 32, "wants 2 to 32")) << edge;
    }
}

// Each output's row declares its options: --help lists every one, the
// command line reads every one, and no flag is declared twice (the second
// would never be read).
TEST(ExportOptionsTable, EveryDeclaredOptionIsInTheHelpAndRead) {
    const std::string usage = ExportUsage();
    std::set<std::string_view> flags{"--info", "--json", "--scale", "--aspect", "--subtitles",
                                     "--from", "--to",   "--help",  "--version"};
    for (const OutputKind& kind : ExportOutputs()) {
        EXPECT_TRUE(flags.insert(kind.flag).second) << kind.flag << " declared twice";
        EXPECT_NE(usage.find("\n  " + std::string(kind.flag) + " "), std::string::npos)
            << kind.flag;
        for (const OutputOption& option : kind.options) {
            EXPECT_TRUE(flags.insert(option.flag).second) << option.flag << " declared twice";
            EXPECT_EQ(option.help.rfind("  " + std::string(option.flag) + " ", 0), 0u)
                << option.help;
            EXPECT_NE(usage.find(option.help), std::string::npos) << option.flag;
            // Without a value: either a switch (then the movie is missing)
            // or an option that asks for its value, never an unknown one.
            Args a({std::string(option.flag)});
            const auto parsed = ParseExportOptions(a.argc(), a.argv());
            ASSERT_FALSE(parsed);
            EXPECT_TRUE(parsed.Error().Message() == "no movie given" ||
                        parsed.Error().Message() == std::string(option.flag) + " needs a value")
                << parsed.Error().Message();
        }
    }
}

// The help of --scale and the refusal of --subtitles without a picture
// output name the picture outputs in their own words: every row that writes
// pictures, and none that does not.
TEST(ExportOptionsTable, PictureOutputsAreNamedWhereTheyAreListed) {
    const std::string usage = ExportUsage();
    const std::string scaleHelp = usage.substr(
        usage.find("  --scale K"), usage.find("  --aspect") - usage.find("  --scale K"));
    Args a({"--subtitles", "s.srt", "--stats", "s.jsonl", "m.vmd"});
    const auto parsed = ParseExportOptions(a.argc(), a.argv());
    ASSERT_FALSE(parsed);
    const std::string& refusal = parsed.Error().Message();
    EXPECT_EQ(refusal.rfind("--subtitles needs a picture output: ", 0), 0u) << refusal;
    for (const OutputKind& kind : ExportOutputs()) {
        const std::string named = std::string(kind.flag);
        const auto mentioned = [&](const std::string& text) {
            for (std::size_t at = text.find(named); at != std::string::npos;
                 at = text.find(named, at + 1)) {
                const char after = at + named.size() < text.size() ? text[at + named.size()] : ' ';
                if (after == ' ' || after == ',')
                    return true;
            }
            return false;
        };
        EXPECT_EQ(mentioned(scaleHelp), kind.WritesPictures()) << named;
        EXPECT_EQ(mentioned(refusal), kind.WritesPictures()) << named;
    }
}

} // namespace
} // namespace orvane
