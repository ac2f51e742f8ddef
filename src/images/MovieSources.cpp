/*
 * Decides what a given path names, finds movies by their first two bytes in folders and in images,
 * and turns a found movie into an output stem. Names of the form "IMAGE:/PATH" are split by
 * SplitMovieName, which checks existing files first. Images are listed through IndexOfImage, and
 * its problems are passed on as shown text. InstallImageReader hands ResolveMovie to
 * InstallMovieResolver, so it must run before any such name is opened.
 */
#include "MovieSources.h"

#include "ImageReader.h"
#include "ShownText.h"
#include "container/MovieSource.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace orvane::images {

namespace fs = std::filesystem;

namespace {

// The first two bytes of every movie: the header's length, 814, little-endian.
constexpr unsigned char kMovieMagic[2] = {0x2e, 0x03};
constexpr std::uint64_t kSmallestMovie = 816;

// Reads only the first two bytes. A file shorter than that, or one that cannot be read, is no
// movie.
bool StartsLikeMovie(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    unsigned char first[2] = {};
    if (!in.read(reinterpret_cast<char*>(first), 2))
        return false;
    return std::memcmp(first, kMovieMagic, 2) == 0;
}

} // namespace

void InstallImageReader() {
    InstallMovieResolver(&ResolveMovie);
}

MovieName SplitMovieName(const std::string& name) {
    std::error_code ec;
    // An existing path, even a dangling symlink, is never split, whatever colons it has.
    if (fs::exists(fs::symlink_status(name, ec)))
        return MovieName{name, {}};
    // Colons are tried left to right, and the first prefix that is a regular file wins.
    // "D:/GAME.ISO:/MOVIES/INTRO.VMD" splits at the second colon when "D" is no file.
    for (std::size_t colon = name.find(':'); colon != std::string::npos;
         colon = name.find(':', colon + 1)) {
        if (colon + 1 < name.size() && name[colon + 1] == '/' &&
            fs::is_regular_file(name.substr(0, colon), ec))
            return MovieName{name.substr(0, colon), name.substr(colon + 1)};
    }
    return MovieName{name, {}};
}

SourceKind KindOfSource(const std::string& path) {
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    // A path that does not exist is a movie only when it splits into an image and an inner path.
    if (ec || !fs::exists(status))
        return SplitMovieName(path).inner.empty() ? SourceKind::Other : SourceKind::Movie;
    if (fs::is_directory(status))
        return SourceKind::Folder;
    if (!fs::is_regular_file(status))
        return SourceKind::Other;
    // Content is checked before IsImageFile, so a movie header wins over an image's extension.
    if (StartsLikeMovie(path))
        return SourceKind::Movie;
    return IsImageFile(path) ? SourceKind::Image : SourceKind::Other;
}

namespace {

Result<MovieList> MoviesOfImage(const std::string& image) {
    auto index = IndexOfImage(image);
    if (!index)
        return Failure(ShownText(index.Error().Message()));
    MovieList list;
    for (const ImageEntry& e : (*index)->entries) {
        // An archive may not say an entry's size before it is unpacked.
        const bool sizeKnown = e.bytes > 0 || (*index)->format == ImageFormat::Disc;
        if (!e.startsLikeMovie || !e.damage.empty() || (sizeKnown && e.bytes < kSmallestMovie))
            continue;
        list.movies.push_back(
            FoundMovie{image + ":" + e.path, ShownText(e.path.substr(1)), {}, e.bytes});
    }
    for (const std::string& p : (*index)->problems)
        list.problems.push_back(ShownText(p));
    std::sort(list.movies.begin(), list.movies.end(),
              [](const FoundMovie& a, const FoundMovie& b) { return a.shownPath < b.shownPath; });
    return list;
}

} // namespace

Result<MovieList> FindMovies(const std::string& folderOrImage) {
    std::error_code ec;
    if (fs::is_regular_file(folderOrImage, ec) && IsImageFile(folderOrImage))
        return MoviesOfImage(folderOrImage);
    if (!fs::is_directory(folderOrImage, ec))
        return Failure(folderOrImage + ": not a folder, a disc image or an archive");
    MovieList list;
    const fs::path root(folderOrImage);
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    if (ec)
        return Failure(folderOrImage + ": cannot be read: " + ec.message());
    // An iteration error is recorded as a problem, and the walk goes on with the next entry.
    for (const fs::recursive_directory_iterator end; it != end; it.increment(ec)) {
        if (ec) {
            list.problems.push_back(it->path().string() + ": cannot be read: " + ec.message());
            ec.clear();
            continue;
        }
        std::error_code sizeError;
        if (!it->is_regular_file(sizeError))
            continue;
        const std::uint64_t bytes = it->file_size(sizeError);
        if (sizeError || bytes < kSmallestMovie || !StartsLikeMovie(it->path()))
            continue;
        list.movies.push_back(FoundMovie{
            it->path().string(), it->path().lexically_relative(root).generic_string(), {}, bytes});
    }
    std::sort(list.movies.begin(), list.movies.end(),
              [](const FoundMovie& a, const FoundMovie& b) { return a.shownPath < b.shownPath; });
    return list;
}

// "MOVIES/INTRO.VMD" gives "MOVIES_INTRO". A dot before the last '/' or at position 0 is kept, so
// "V1.0/INTRO" gives "V1.0_INTRO".
std::string OutputStem(const FoundMovie& movie) {
    std::string stem = movie.shownPath;
    const std::size_t slash = stem.rfind('/');
    const std::size_t dot = stem.rfind('.');
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash) && dot > 0)
        stem.erase(dot);
    while (!stem.empty() && stem.front() == '/')
        stem.erase(0, 1);
    std::replace(stem.begin(), stem.end(), '/', '_');
    return stem;
}

} // namespace orvane::images
