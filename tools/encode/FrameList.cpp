/*
 * Turns the FRAMES arguments into an ordered list of picture paths. A lone argument containing '%'
 * is a numbered pattern: FillPattern builds names until one is not a regular file. Otherwise each
 * folder contributes its .png files sorted by NaturalLess, and every other argument is taken as a
 * path without checking it.
 */
#include "FrameList.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <system_error>

namespace orvane::encode {
namespace {

namespace fs = std::filesystem;

bool IsDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

// The pattern with one integer conversion filled in, or nothing when the
// pattern is not one a number can fill.
bool FillPattern(const std::string& pattern, int n, std::string& out) {
    // Accepts '%', optional digits, then 'd', and no later '%'. So "f%05d.png" with n = 7 gives
    // "f00007.png", while "%d_%d" and "f%s.png" are refused.
    const std::size_t at = pattern.find('%');
    std::size_t end = at + 1;
    while (end < pattern.size() && (IsDigit(pattern[end]) || pattern[end] == '0'))
        ++end;
    if (end >= pattern.size() || pattern[end] != 'd' ||
        pattern.find('%', end + 1) != std::string::npos)
        return false;
    const std::string conversion = pattern.substr(at, end + 1 - at);
    char number[64];
    std::snprintf(number, sizeof number, conversion.c_str(), n);
    out = pattern.substr(0, at) + number + pattern.substr(end + 1);
    return true;
}

bool IsPng(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".png";
}

} // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ie = i, je = j;
            // Leading zeros are skipped; the digit runs then compare by length and then lexically,
            // which orders them by value without converting them, so "f2" sorts before "f10".
            while (ie < a.size() && a[ie] == '0')
                ++ie;
            while (je < b.size() && b[je] == '0')
                ++je;
            std::size_t ie2 = ie, je2 = je;
            while (ie2 < a.size() && IsDigit(a[ie2]))
                ++ie2;
            while (je2 < b.size() && IsDigit(b[je2]))
                ++je2;
            const std::string da = a.substr(ie, ie2 - ie), db = b.substr(je, je2 - je);
            if (da.size() != db.size())
                return da.size() < db.size();
            if (da != db)
                return da < db;
            i = ie2;
            j = je2;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j];
        ++i;
        ++j;
    }
    // When one name is a prefix of the other, after equal numbers, the shorter remainder comes
    // first.
    if ((a.size() - i) != (b.size() - j))
        return a.size() - i < b.size() - j;
    return a < b; // equal up to leading zeros: keep the order total
}

Result<std::vector<std::string>> ListFrames(const std::vector<std::string>& args) {
    std::vector<std::string> files;
    if (args.size() == 1 && args[0].find('%') != std::string::npos) {
        std::string name;
        if (!FillPattern(args[0], 0, name))
            return Failure(args[0] + ": not a pattern with one %d conversion");
        std::error_code ec;
        // Numbering starts at 0 if that file exists, else at 1. It stops at the first gap, so
        // f0001, f0002 and f0004 give two files.
        const int start = fs::is_regular_file(name, ec) ? 0 : 1;
        for (int n = start; FillPattern(args[0], n, name) && fs::is_regular_file(name, ec); ++n)
            files.push_back(name);
        if (files.empty())
            return Failure(args[0] + ": no file matches the pattern");
        return files;
    }
    for (const std::string& arg : args) {
        std::error_code ec;
        if (!fs::is_directory(arg, ec)) {
            files.push_back(arg);
            continue;
        }
        std::vector<std::string> found;
        // Only regular files ending in .png, in any letter case, are kept; subfolders are not
        // entered.
        for (const auto& entry : fs::directory_iterator(arg, ec))
            if (entry.is_regular_file(ec) && IsPng(entry.path()))
                found.push_back(entry.path().string());
        // An error from the listing or from a file check fails the whole list, not just that
        // entry.
        if (ec)
            return Failure(arg + ": cannot be listed: " + ec.message());
        if (found.empty())
            return Failure(arg + ": the folder holds no .png file");
        // Directory iteration order is unspecified, so sorting is what makes frame order follow
        // the numbers in the names.
        std::sort(found.begin(), found.end(), NaturalLess);
        files.insert(files.end(), found.begin(), found.end());
    }
    if (files.empty())
        return Failure("no frames given");
    return files;
}

} // namespace orvane::encode
