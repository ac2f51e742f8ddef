#include "MovieErrors.h"

#include <string_view>
#include <system_error>

namespace orvane {

namespace {
// In words a person reads: a read that ended early says where the file ends
// (a header that points past the end of the file is a file shorter than its
// header says); an operating system error gives the system's own words.
std::string IOMessage(int code, const std::string& where) {
    if (code == kReadEndedEarly) {
        if (where.empty())
            return "the file ends early";
        if (where == "the header")
            return "the file is too short to hold a movie header";
        if (std::string_view(where).substr(0, 6) == "frame ")
            return "the file ends before " + where;
        return "the file is shorter than its header says: it ends before " + where;
    }
    std::string text = "read error";
    if (!where.empty())
        text += " in " + where;
    return text + ": " + std::generic_category().message(code);
}
} // namespace

MovieIOError::MovieIOError(int code, std::string where)
    : std::runtime_error(IOMessage(code, where)), code_(code), where_(std::move(where)) {}

std::string DescribeMovieError(const std::exception& e) {
    return e.what();
}

} // namespace orvane
