/*
 * Builds the failure line from strerror's text, using EIO's text when the code is zero.
 */
#include "Result.h"

#include <cerrno>
#include <cstring>

namespace orvane {

Failure SystemFailure(const std::string& name, const std::string& what, int code) {
    return Failure(name + ": " + what + ": " + std::strerror(code != 0 ? code : EIO));
}

} // namespace orvane
