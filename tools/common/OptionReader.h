// The command lines of the tools, read one way: the arguments in order, an
// option's value, and the numbers options take.
//
//   OptionReader args(argc, argv);
//   while (const auto arg = args.Next()) {
//       if (arg->positional) ...           // a file: not an option, "-", or after "--"
//       else if (arg->text == "--ring") {
//           const auto n = args.Whole(2, 32, "wants a number of slices from 2 to 32");
//           if (!n) return n.Error();       // "--ring wants ..., not 'x'"
//       }
//   }
//
// Numbers are decimal and fill the whole value: an optional '-' and digits
// (and, for Decimal, a fraction and an exponent). No '+', no spaces, no hex,
// nothing after the number; a number past the type's range is refused like
// one out of the option's. Every refusal is one line that starts with the
// option: "OPTION needs a value" or "OPTION WANTS, not 'VALUE'", WANTS in the
// tool's own words.
#pragma once

#include "Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace orvane {

// `text` as a whole decimal number, when it is one and fits.
std::optional<std::int64_t> ParseWholeNumber(std::string_view text);
// `text` as a finite decimal number, when it is one.
std::optional<double> ParseDecimalNumber(std::string_view text);

class OptionReader {
  public:
    OptionReader(int argc, char** argv) : argc_(argc), argv_(argv) {}

    struct Argument {
        std::string_view text;
        bool positional; // not an option: a name, "-", empty, or anything after "--"
    };
    // The next argument, "--" skipped; nullopt after the last. An option
    // becomes the one the calls below read the value of.
    std::optional<Argument> Next();

    // The argument after the option: "OPTION needs a value" when there is none.
    Result<std::string> Value();
    // The value as a whole number from low to high; else "OPTION WANTS, not 'VALUE'".
    Result<std::int64_t> Whole(std::int64_t low, std::int64_t high, std::string_view wants);
    // The value as a finite number from low to high.
    Result<double> Decimal(double low, double high, std::string_view wants);
    // "OPTION WANTS, not 'VALUE'": the one way a value is refused.
    Failure Refused(std::string_view wants, std::string_view value) const;

  private:
    int argc_;
    char** argv_;
    int next_ = 1;
    bool optionsEnded_ = false;
    std::string_view option_;
};

} // namespace orvane
