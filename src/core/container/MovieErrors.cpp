#include "MovieErrors.h"

#include <cstring>

namespace orvane {

namespace {
std::string IOMessage(int code) {
    if (code == kReadEndedEarly)
        return "read error (code 100): the file ends early";
    return "read error (code " + std::to_string(code) + "): " + std::strerror(code);
}
} // namespace

MovieIOError::MovieIOError(int code) : std::runtime_error(IOMessage(code)), code_(code) {}

std::string DescribeMovieError(const std::exception& e) {
    return e.what();
}

} // namespace orvane
