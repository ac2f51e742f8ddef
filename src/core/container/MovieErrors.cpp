#include "MovieErrors.h"

#include <cstring>

namespace orvane {

namespace {
std::string IOMessage(int code, const std::string& where) {
    std::string text =
        code == kReadEndedEarly
            ? std::string("read error (code 100): the file ends early")
            : "read error (code " + std::to_string(code) + "): " + std::strerror(code);
    if (!where.empty())
        text += " in " + where;
    return text;
}
} // namespace

MovieIOError::MovieIOError(int code, std::string where)
    : std::runtime_error(IOMessage(code, where)), code_(code), where_(std::move(where)) {}

std::string DescribeMovieError(const std::exception& e) {
    return e.what();
}

} // namespace orvane
