/*
 * Lists the VMD movies beside a given one and picks its neighbour. Inside a disc image or archive
 * the movies come from images::FindMovies, filtered to the same inner folder; otherwise from QDir
 * on the file's folder. Both lists are sorted with NaturalLess on the name part. NeighbourMovie
 * relies on that order for its binary search, so both steps must compare the same name parts.
 */
#include "MovieFolder.h"

#include "images/MovieSources.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cctype>

namespace orvane {
namespace {

// Only the ASCII digits '0' to '9' start a number run, whatever the locale.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// The cast to unsigned char keeps bytes above 127 from reaching std::tolower as negative values,
// which it does not accept.
int Lower(char c) {
    return std::tolower(static_cast<unsigned char>(c));
}

} // namespace

bool NaturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            // Compare the numbers' values: skip leading zeros, then the
            // longer number is larger, then digit by digit.
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && IsDigit(a[endA]))
                ++endA;
            while (endB < b.size() && IsDigit(b[endB]))
                ++endB;
            std::size_t startA = i;
            std::size_t startB = j;
            // Leading zeros are skipped but the last digit is kept, so "000" compares as "0", and
            // "007" ties with "7".
            while (startA + 1 < endA && a[startA] == '0')
                ++startA;
            while (startB + 1 < endB && b[startB] == '0')
                ++startB;
            const std::size_t lengthA = endA - startA;
            const std::size_t lengthB = endB - startB;
            // With zeros gone, more digits means a larger value: "9" (one digit) comes before "10"
            // (two).
            if (lengthA != lengthB)
                return lengthA < lengthB;
            const int order = a.compare(startA, lengthA, b, startB, lengthB);
            if (order != 0)
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        if (Lower(a[i]) != Lower(b[j]))
            return Lower(a[i]) < Lower(b[j]);
        ++i;
        ++j;
    }
    // One name ran out first while all compared parts tied, as "a" before "a1".
    if (i < a.size() || j < b.size())
        return j < b.size(); // the shorter one first
    // Names that tie in natural order, such as "a01" and "a1" or "A" and "a", still get a fixed
    // byte order so that the sort is strict.
    return a < b;
}

namespace {

// The folder part of a path inside an image ("MOVIES" of "/MOVIES/A.VMD").
std::string InnerFolder(const std::string& inner) {
    // Leading slashes are dropped so "/MOVIES/A.VMD" and "MOVIES/A.VMD" give the same folder; a
    // movie at the top gives the empty folder.
    std::string folder = inner;
    while (!folder.empty() && folder.front() == '/')
        folder.erase(0, 1);
    const std::size_t slash = folder.rfind('/');
    return slash == std::string::npos ? std::string() : folder.substr(0, slash);
}

// The movies beside `name`, a movie inside a disc image or archive: those of
// the same folder inside it, found by their contents.
std::vector<std::string> ImageFolderMovies(const images::MovieName& name) {
    const Result<images::MovieList> list = images::FindMovies(name.image);
    // When the image cannot be searched, the movie has no neighbours.
    if (!list)
        return {};
    const std::string folder = InnerFolder(name.inner);
    std::vector<std::string> paths;
    for (const images::FoundMovie& movie : list->movies) {
        if (InnerFolder(movie.shownPath) == folder)
            paths.push_back(movie.name);
    }
    auto nameOf = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
    std::sort(paths.begin(), paths.end(), [&](const std::string& a, const std::string& b) {
        return NaturalLess(nameOf(a), nameOf(b));
    });
    return paths;
}

} // namespace

std::vector<std::string> FolderMovies(const std::string& path) {
    // A non-empty inner part means the path names a movie inside an image.
    if (const images::MovieName name = images::SplitMovieName(path); !name.inner.empty())
        return ImageFolderMovies(name);
    const QFileInfo info(QString::fromStdString(path));
    QDir folder = info.absoluteDir();
    folder.setNameFilters({QStringLiteral("*.vmd")});
    folder.setFilter(QDir::Files | QDir::Readable | QDir::Hidden);
    // Name filters ignore case unless told otherwise.
    std::vector<std::string> names;
    for (const QString& name : folder.entryList())
        names.push_back(name.toStdString());
    std::sort(names.begin(), names.end(), NaturalLess);
    std::vector<std::string> paths;
    paths.reserve(names.size());
    for (const std::string& name : names)
        paths.push_back(folder.filePath(QString::fromStdString(name)).toStdString());
    return paths;
}

std::string NeighbourMovie(const std::string& path, int step) {
    if (path.empty())
        return {};
    const std::vector<std::string> movies = FolderMovies(path);
    if (movies.empty())
        return {};
    const auto count = static_cast<std::ptrdiff_t>(movies.size());
    const std::string name = QFileInfo(QString::fromStdString(path)).fileName().toStdString();
    auto nameOf = [](const std::string& p) {
        return QFileInfo(QString::fromStdString(p)).fileName().toStdString();
    };
    // The first movie that does not come before this one's name.
    const auto at = std::partition_point(movies.begin(), movies.end(), [&](const std::string& p) {
        return NaturalLess(nameOf(p), name);
    });
    std::ptrdiff_t index = at - movies.begin();
    const bool present = at != movies.end() && nameOf(*at) == name;
    // When the name is in the list the next movie is one further on; when it is absent, the movie
    // at index already comes after it. Going back is index - 1 in both cases.
    if (step > 0)
        index = present ? index + 1 : index;
    else
        index = index - 1;
    // C++ % keeps the sign of a negative index, so count is added before the second %. Example: 3
    // movies, index 0, step -1 gives -1, and (-1 % 3 + 3) % 3 = 2, the last movie.
    index = ((index % count) + count) % count;
    return movies[static_cast<std::size_t>(index)];
}

} // namespace orvane
