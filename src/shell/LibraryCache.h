// Where the library keeps the thumbnails it has made, so that a library opened
// again shows them at once without decoding.
//
// A loose movie's thumbnail goes where file managers keep theirs (the
// freedesktop.org thumbnail cache: $XDG_CACHE_HOME/thumbnails/normal, the file
// named by the MD5 of the movie's file URI, a PNG whose Thumb::URI and
// Thumb::MTime text says what it was made from), so each reuses the other's.
// A movie inside a disc image or archive has no file URI: its thumbnail goes to
// our own cache, $XDG_CACHE_HOME/orvane/thumbnails, named after the image's
// path, size and modification time and the movie's path inside it.
//
// A cached thumbnail whose URI or MTime is not the movie's (the file changed
// since) is not used, and is replaced when the new one is written. Every
// function may run on any thread; writes are atomic (a temporary file renamed).
#pragma once

#include <QImage>
#include <QString>

#include <optional>
#include <string>

namespace orvane {

// The largest side of the thumbnails the library makes and caches: the
// freedesktop.org "normal" size.
inline constexpr int kLibraryThumbnailSize = 128;

struct ThumbnailCacheKey {
    QString file;  // the cache file
    QString uri;   // its Thumb::URI
    QString mtime; // its Thumb::MTime: seconds since 1970, in decimal
};

// $XDG_CACHE_HOME, or ~/.cache when it is unset or not an absolute path.
QString CacheHome();

// The cache entry for the movie `name` (a path, or "IMAGE:/PATH"); nothing
// when the file (or the image) cannot be looked at.
std::optional<ThumbnailCacheKey> ThumbnailCacheKeyFor(const std::string& name);

// The cached thumbnail when there is one made from the movie as it is now.
std::optional<QImage> ReadCachedThumbnail(const ThumbnailCacheKey& key);

// Writes `picture` with its text; false when it could not be (the cache is
// only a help: the caller goes on either way).
bool WriteCachedThumbnail(const ThumbnailCacheKey& key, const QImage& picture);

} // namespace orvane
