/*
 * Parses whole and decimal numbers with std::from_chars, which must consume the whole text, and
 * walks argv from index 1 on behalf of OptionReader. Next hands out the arguments one at a time
 * and remembers the last option it returned. Value, Whole and Decimal then take the following
 * argument as that option's value, so they belong right after Next has returned the option.
 * Refused names that same option in its message.
 */
#include "OptionReader.h"

#include <charconv>
#include <cmath>

namespace orvane {

std::optional<std::int64_t> ParseWholeNumber(std::string_view text) {
    std::int64_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars reports a number past int64's range as an error, so it is refused like "12x".
    // Empty text fails too.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::optional<double> ParseDecimalNumber(std::string_view text) {
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // from_chars accepts "inf" and "nan"; the isfinite test refuses them.
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<OptionReader::Argument> OptionReader::Next() {
    while (next_ < argc_) {
        const std::string_view arg = argv_[next_++];
        // After "--", and for "-", an empty argument or anything not starting with '-', the
        // argument is positional, and option_ keeps the last option.
        if (optionsEnded_ || arg.empty() || arg[0] != '-' || arg == "-")
            return Argument{arg, true};
        if (arg == "--") {
            optionsEnded_ = true;
            continue;
        }
        option_ = arg;
        return Argument{arg, false};
    }
    return std::nullopt;
}

Result<std::string> OptionReader::Value() {
    // Nothing is left after the option: no argument is consumed.
    if (next_ >= argc_)
        return Failure(std::string(option_) + " needs a value");
    return std::string(argv_[next_++]);
}

Result<std::int64_t> OptionReader::Whole(std::int64_t low, std::int64_t high,
                                         std::string_view wants) {
    const auto text = Value();
    if (!text)
        return text.Error();
    const auto v = ParseWholeNumber(*text);
    if (!v || *v < low || *v > high)
        return Refused(wants, *text);
    return *v;
}

Result<double> OptionReader::Decimal(double low, double high, std::string_view wants) {
    const auto text = Value();
    if (!text)
        return text.Error();
    const auto v = ParseDecimalNumber(*text);
    // Written as a negated range test, so a NaN would fail it as well as any value outside low to
    // high.
    if (!v || !(*v >= low && *v <= high))
        return Refused(wants, *text);
    return *v;
}

Failure OptionReader::Refused(std::string_view wants, std::string_view value) const {
    return Failure(std::string(option_) + " " + std::string(wants) + ", not '" +
                   std::string(value) + "'");
}

} // namespace orvane
