// The library's thumbnail cache is the one file managers share: the file
// named by the MD5 of the movie's URI, its Thumb::URI and Thumb::MTime text,
// stale entries not used, and only regular files ever replaced.
#include "LibraryCache.h"
#include "DiscImages.h"
#include "LibraryItem.h"
#include "ShellFixture.h"
#include "images/MovieSources.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QUrl>
#include <QtEndian>

#include <map>
#include <string>

#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace orvane::shelltest {
namespace {

class LibraryCacheTest : public ShellTest {
  protected:
    static void SetMTime(const std::string& path, time_t when) {
        const utimbuf times{when, when};
        ASSERT_EQ(::utime(path.c_str(), &times), 0);
    }
};

// The keys of a PNG file's text chunks (tEXt, or zTXt and iTXt, which Qt
// writes for long or non-Latin-1 text and libpng readers take alike), read
// wherever they stand among its chunks; the values of the plain ones.
std::map<std::string, std::string> TextChunks(const QString& path) {
    QFile file(path);
    std::map<std::string, std::string> text;
    if (!file.open(QIODevice::ReadOnly))
        return text;
    const QByteArray bytes = file.readAll();
    qsizetype at = 8; // the signature
    while (at + 12 <= bytes.size()) {
        const auto length = qFromBigEndian<quint32>(bytes.constData() + at);
        const QByteArray type = bytes.mid(at + 4, 4);
        const QByteArray data = bytes.mid(at + 8, length);
        if (type == "tEXt" || type == "zTXt" || type == "iTXt") {
            const qsizetype zero = data.indexOf('\0');
            text[data.left(zero).toStdString()] =
                type == "tEXt" ? data.mid(zero + 1).toStdString() : std::string("(packed)");
        }
        at += 12 + static_cast<qsizetype>(length);
    }
    return text;
}

QImage Picture(Qt::GlobalColor colour) {
    QImage picture(8, 6, QImage::Format_RGB888);
    picture.fill(colour);
    return picture;
}

TEST_F(LibraryCacheTest, ALooseMovieIsCachedWhereFileManagersLookWithItsUriAndTime) {
    const std::string movie = WriteMovie("a movie é.vmd", {});
    SetMTime(movie, 1234567890);
    const auto key = ThumbnailCacheKeyFor(movie);
    ASSERT_TRUE(key);
    // The URI is percent-encoded UTF-8; the name is its MD5 in lower-case hex.
    const QString uri = QStringLiteral("file://") +
                        QString::fromLatin1(QUrl::toPercentEncoding(
                            QFileInfo(QString::fromStdString(movie)).absoluteFilePath(), "/"));
    EXPECT_EQ(key->uri, uri);
    EXPECT_EQ(key->mtime, QStringLiteral("1234567890"));
    EXPECT_EQ(key->file,
              cache_.path() + QStringLiteral("/thumbnails/normal/") +
                  QString::fromLatin1(
                      QCryptographicHash::hash(uri.toUtf8(), QCryptographicHash::Md5).toHex()) +
                  QStringLiteral(".png"));

    EXPECT_FALSE(ReadCachedThumbnail(*key));
    ASSERT_TRUE(WriteCachedThumbnail(*key, Picture(Qt::red)));
    EXPECT_EQ(QImageReader(key->file).format(), "png");
    const auto text = TextChunks(key->file);
    EXPECT_EQ(text.count("Thumb::URI"), 1u);
    EXPECT_EQ(QImage(key->file).text(QStringLiteral("Thumb::URI")), uri);
    EXPECT_EQ(text.count("Thumb::MTime") ? text.at("Thumb::MTime") : "", "1234567890");
    EXPECT_EQ(QFileInfo(key->file).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);
    const auto read = ReadCachedThumbnail(*key);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->pixelColor(3, 3), QColor(Qt::red));

    // The movie changed since: the entry is stale and is not used, and the
    // next one replaces it.
    SetMTime(movie, 1234567891);
    const auto changed = ThumbnailCacheKeyFor(movie);
    ASSERT_TRUE(changed);
    EXPECT_EQ(changed->file, key->file);
    EXPECT_FALSE(ReadCachedThumbnail(*changed));
    // Another file's entry under this name is not used either.
    ThumbnailCacheKey other = *key;
    other.uri += QStringLiteral("x");
    EXPECT_FALSE(ReadCachedThumbnail(other));
    ASSERT_TRUE(WriteCachedThumbnail(*changed, Picture(Qt::blue)));
    EXPECT_EQ(ReadCachedThumbnail(*changed)->pixelColor(0, 0), QColor(Qt::blue));
    // A missing movie has no entry.
    EXPECT_FALSE(ThumbnailCacheKeyFor(movie + ".gone"));
}

TEST_F(LibraryCacheTest, OnlyARegularFileIsEverReplaced) {
    const std::string movie = WriteMovie("linked.vmd", {});
    const auto key = ThumbnailCacheKeyFor(movie);
    ASSERT_TRUE(key);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(key->file).absolutePath()));
    const std::string precious = WriteBytes("precious.png", {'k', 'e', 'e', 'p'});
    ASSERT_EQ(::symlink(precious.c_str(), QFile::encodeName(key->file).constData()), 0);
    EXPECT_FALSE(WriteCachedThumbnail(*key, Picture(Qt::red)));
    EXPECT_TRUE(QFileInfo(key->file).isSymLink());
    QFile kept(QString::fromStdString(precious));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("keep"));
    ASSERT_TRUE(QFile::remove(key->file));
    ASSERT_TRUE(QDir().mkdir(key->file));
    EXPECT_FALSE(WriteCachedThumbnail(*key, Picture(Qt::red)));
    EXPECT_TRUE(QFileInfo(key->file).isDir());
}

TEST_F(LibraryCacheTest, ASecondLookTakesTheThumbnailFromTheCacheWithoutDecoding) {
    const std::string movie = WriteMovie("twice.vmd", {.width = 32, .height = 24, .frames = 9});
    const LibraryItem first = LoadLibraryItem(movie);
    ASSERT_FALSE(first.thumbnail.isNull()) << first.reason.toStdString();
    EXPECT_FALSE(first.fromCache);
    const LibraryItem second = LoadLibraryItem(movie);
    EXPECT_TRUE(second.fromCache);
    EXPECT_EQ(second.thumbnail.convertToFormat(QImage::Format_RGB888),
              first.thumbnail.convertToFormat(QImage::Format_RGB888));
    EXPECT_EQ(second.width, 32);
    EXPECT_EQ(second.height, 24);
    // The movie rewritten: made again, not the stale picture.
    SetMTime(movie, 1000);
    EXPECT_FALSE(LoadLibraryItem(movie).fromCache);
    EXPECT_TRUE(LoadLibraryItem(movie).fromCache);
}

TEST_F(LibraryCacheTest, AMovieInsideAnImageIsCachedByTheImagesIdentityAndItsPath) {
    ASSERT_TRUE(QDir().mkpath(dir_.filePath(QStringLiteral("disc/MOVIES"))));
    WriteMovie("disc/MOVIES/INTRO.VMD", {.width = 32, .height = 24, .frames = 9});
    WriteMovie("disc/MOVIES/END.VMD", {.width = 32, .height = 24, .frames = 9});
    const std::string disc = dir_.filePath(QStringLiteral("disc")).toStdString();
    const std::string image = testing::MakeDisc(disc, dir_.path().toStdString(), "GAME",
                                                {.kind = testing::DiscKind::Mode1Raw})
                                  .string();
    ASSERT_EQ(images::KindOfSource(image), images::SourceKind::Image);
    const Result<images::MovieList> found = images::FindMovies(image);
    ASSERT_TRUE(found) << found.Error().Message();
    ASSERT_EQ(found->movies.size(), 2u);
    const std::string& name = found->movies[1].name; // MOVIES/INTRO.VMD
    const auto key = ThumbnailCacheKeyFor(name);
    ASSERT_TRUE(key);
    EXPECT_TRUE(key->file.startsWith(cache_.path() + QStringLiteral("/orvane/thumbnails/")));
    EXPECT_NE(key->file, ThumbnailCacheKeyFor(found->movies[0].name)->file);

    EXPECT_FALSE(LoadLibraryItem(name).fromCache);
    const LibraryItem again = LoadLibraryItem(name);
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.width, 32);
    // The image changed (its time): another entry, made afresh.
    SetMTime(images::SplitMovieName(name).image, 1000);
    EXPECT_NE(ThumbnailCacheKeyFor(name)->file, key->file);
    EXPECT_FALSE(LoadLibraryItem(name).fromCache);
}

} // namespace
} // namespace orvane::shelltest
