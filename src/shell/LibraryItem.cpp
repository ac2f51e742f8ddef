/*
 * Builds the library's view of one movie by reading its header for picture size, sound and
 * duration, then taking the thumbnail from the cache or making one and caching it. Also turns a
 * duration in seconds into the text the captions show.
 */
#include "LibraryItem.h"

#include "LibraryCache.h"
#include "MovieController.h"
#include "Thumbnail.h"
#include "container/MovieTiming.h"

#include <cmath>

namespace orvane {

LibraryItem LoadLibraryItem(const std::string& name) {
    LibraryItem item;
    // Set before anything can fail, so every item returned counts as looked at, even one that
    // holds only a reason.
    item.ready = true;
    const MovieController::LoadedMovie loaded = MovieController::LoadMovie(name);
    // On a failed load the width stays 0, and LibraryModel::Caption takes that zero width to mean
    // the reason is shown instead of the facts.
    if (!loaded.movie) {
        item.reason = QString::fromStdString(loaded.reason);
        return item;
    }
    const MovieFacts& facts = loaded.movie->Facts();
    item.width = facts.MovieWidth;
    item.height = facts.MovieHeight;
    item.sound = facts.HasSound();
    const double rate = MovieFrameRate(facts).PerSecond();
    // A rate of zero or less leaves the duration at 0 instead of dividing by it; 750 frames at 15
    // per second give 50 seconds.
    item.seconds = rate > 0 ? facts.GetFrameCount() / rate : 0;

    const std::optional<ThumbnailCacheKey> key = ThumbnailCacheKeyFor(name);
    // Without a key the cache is neither read nor written.
    if (key) {
        if (std::optional<QImage> cached = ReadCachedThumbnail(*key)) {
            item.thumbnail = std::move(*cached);
            item.fromCache = true;
            return item;
        }
    }
    const Result<ThumbnailPicture> made = MakeThumbnail(name, kLibraryThumbnailSize);
    // The header's facts stay filled in, so the caption still shows duration and size, with the
    // reason under them.
    if (!made) {
        item.reason = QString::fromStdString(made.Error().Message());
        return item;
    }
    // Wraps the RGB bytes, three per pixel with rows width*3 bytes apart, then copies them,
    // because this QImage does not own made's buffer, which goes when made does.
    item.thumbnail =
        QImage(made->rgb.data(), made->width, made->height, made->width * 3, QImage::Format_RGB888)
            .copy();
    if (key)
        WriteCachedThumbnail(*key, item.thumbnail);
    return item;
}

QString DurationText(double seconds) {
    // Negative durations clamp to 0 and the rest round to whole seconds: 3723.4 gives 1 hour, 2
    // minutes and 3 seconds, "1:02:03".
    const auto whole = static_cast<long long>(std::llround(std::max(seconds, 0.0)));
    const long long hours = whole / 3600;
    const long long minutes = whole / 60 % 60;
    const long long rest = whole % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    // Without hours the minutes are not padded: 65.2 gives "1:05".
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

} // namespace orvane
