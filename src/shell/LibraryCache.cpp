#include "LibraryCache.h"

#include "images/MovieSources.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QUrl>

#include <sys/stat.h>

namespace orvane {
namespace {

constexpr const char* kUriKey = "Thumb::URI";
constexpr const char* kMTimeKey = "Thumb::MTime";

QString Md5Hex(const QByteArray& bytes) {
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// stat() rather than QFileInfo: the modification time file managers write is
// the whole seconds of st_mtime, and a name is bytes, whatever its encoding.
std::optional<struct stat> StatOf(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return status;
}

QString AbsolutePath(const std::string& path) {
    return QFileInfo(QFile::decodeName(path.c_str())).absoluteFilePath();
}

} // namespace

QString CacheHome() {
    const QString xdg = qEnvironmentVariable("XDG_CACHE_HOME");
    if (!xdg.isEmpty() && QDir::isAbsolutePath(xdg))
        return xdg;
    return QDir::homePath() + QStringLiteral("/.cache");
}

std::optional<ThumbnailCacheKey> ThumbnailCacheKeyFor(const std::string& name) {
    const images::MovieName split = images::SplitMovieName(name);
    const auto status = StatOf(split.image);
    if (!status)
        return std::nullopt;
    ThumbnailCacheKey key;
    key.mtime = QString::number(static_cast<qint64>(status->st_mtime));
    const QString path = AbsolutePath(split.image);
    if (split.inner.empty()) {
        key.uri = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
        key.file = CacheHome() + QStringLiteral("/thumbnails/normal/") + Md5Hex(key.uri.toUtf8()) +
                   QStringLiteral(".png");
        return key;
    }
    // Inside an image: the image's identity and the entry's path name it, so
    // that a changed image (another size or time) never shows an old picture.
    key.uri =
        QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()) + QLatin1Char('#') +
        QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(split.inner), "/"));
    const QByteArray identity =
        QFile::encodeName(path) + '\n' + QByteArray::number(static_cast<qint64>(status->st_size)) +
        '\n' + key.mtime.toLatin1() + '\n' + QByteArray::fromStdString(split.inner);
    key.file = CacheHome() + QStringLiteral("/orvane/thumbnails/") + Md5Hex(identity) +
               QStringLiteral(".png");
    return key;
}

std::optional<QImage> ReadCachedThumbnail(const ThumbnailCacheKey& key) {
    QImage picture;
    if (!picture.load(key.file, "png"))
        return std::nullopt;
    // Made from another file, or from this one before it changed: not used.
    if (picture.text(QString::fromLatin1(kUriKey)) != key.uri ||
        picture.text(QString::fromLatin1(kMTimeKey)) != key.mtime)
        return std::nullopt;
    return picture;
}

bool WriteCachedThumbnail(const ThumbnailCacheKey& key, const QImage& picture) {
    const QFileInfo target(key.file);
    // Only a regular file (or none) is ever replaced: a link, a device or a
    // folder someone put there stays as it is.
    struct stat existing {};
    if (::lstat(QFile::encodeName(key.file).constData(), &existing) == 0 &&
        !S_ISREG(existing.st_mode))
        return false;
    // The cache's folders are the user's alone, as the thumbnail standard asks.
    if (!QDir().mkpath(target.absolutePath()))
        return false;
    QFile::setPermissions(target.absolutePath(),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QImage tagged = picture;
    tagged.setText(QString::fromLatin1(kUriKey), key.uri);
    tagged.setText(QString::fromLatin1(kMTimeKey), key.mtime);
    tagged.setText(QStringLiteral("Software"), QStringLiteral("Orvane"));
    QSaveFile file(key.file);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    if (!tagged.save(&file, "png"))
        return false;
    return file.commit();
}

} // namespace orvane
