/*
 * Compares the device and inode numbers that stat reports, so two spellings of one file, or a hard
 * link, still count as the same; CheckNotAnInput stops at the first input that matches.
 */
#include "SameFile.h"

#include <sys/stat.h>

namespace orvane {

bool IsSameFile(const std::string& a, const std::string& b) {
    struct stat sa {};
    struct stat sb {};
    // A name stat cannot resolve, such as an output not made yet, never matches.
    if (a == "-" || b == "-" || ::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0)
        return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

Result<> CheckNotAnInput(const std::string& output, const std::vector<std::string>& inputs) {
    for (const std::string& input : inputs) {
        if (IsSameFile(output, input)) {
            if (output == input)
                return Failure(output + ": is an input too; it would be overwritten");
            return Failure(output + ": is the same file as the input " + input +
                           "; it would be overwritten");
        }
    }
    return {};
}

} // namespace orvane
