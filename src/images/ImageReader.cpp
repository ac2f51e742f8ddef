/*
 * Turns a movie name that points inside a disc image or archive into an open descriptor and
 * region. IndexOfImage reads each image once for its size and modification time, and caches up to
 * 16 results under imagesMutex, failures included. ResolveMovie finds the entry by binary search.
 * It then either opens the image file at the entry's region, or copies the entry into an unnamed
 * temporary file. The last four copies are kept under unpackedMutex, and a duplicate descriptor is
 * handed out each time.
 */
#include "ImageReader.h"

#include "ArchiveReader.h"
#include "DiscReader.h"
#include "MovieSources.h"
#include "ShownText.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::images {

namespace {

// Size and modification time in nanoseconds. A change in either makes a cached index or unpacked
// copy stale.
struct Stamp {
    std::uint64_t size = 0;
    std::int64_t mtimeNs = 0;
    bool operator==(const Stamp&) const = default;
};

// Uses stat, which follows links, and fails for anything but a regular file.
bool StampOf(const std::string& path, Stamp& stamp) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    stamp.size = static_cast<std::uint64_t>(st.st_size);
    stamp.mtimeNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

struct CachedImage {
    Stamp stamp;
    std::shared_ptr<const ImageIndex> index;
    std::string failure;
};

// A library shows a few images at a time; the oldest read is dropped past
// these, so a long session's memory stays bounded.
constexpr std::size_t kImagesKept = 16;
// Guards both images and imagesRead, which must change together.
std::mutex imagesMutex;
std::map<std::string, CachedImage> images;
std::deque<std::string> imagesRead; // oldest first

// Unpacked entries stay open for the next opening of the same movie (the
// player opens one movie from several threads); only the last few are kept,
// so a long session does not fill the temporary folder.
constexpr std::size_t kUnpackedKept = 4;
struct Unpacked {
    std::string key;
    Stamp stamp;
    int fd = -1;
};
// Guards unpacked, whose descriptors this cache owns, oldest first.
std::mutex unpackedMutex;
std::deque<Unpacked> unpacked;

std::string TempFolder() {
    const char* dir = std::getenv("TMPDIR");
    return dir != nullptr && *dir != '\0' ? dir : "/tmp";
}

// An unnamed file in the temporary folder: nothing is left behind however
// the process ends.
Result<int> UnnamedTempFile(const std::string& why) {
    const std::string dir = TempFolder();
    // O_TMPFILE makes a file with no name inside dir. O_EXCL keeps it from ever being linked into
    // the file system later.
    int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        return fd;
    // These errors mean the kernel or file system lacks unnamed files; any other error is final.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
        return Failure(why + ": cannot be unpacked into " + dir + ": " + std::strerror(errno));
    // A file system without unnamed files: a named one, removed at once.
    std::string name = dir + "/orvane-XXXXXX";
    // mkostemp fills in the XXXXXX in place. Unlinking right after leaves only the descriptor.
    fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return Failure(why + ": cannot be unpacked into " + dir +
                       " (it has no unnamed temporary files, and a named one cannot be made: " +
                       std::strerror(errno) + ")");
    ::unlink(name.c_str());
    return fd;
}

// One line however the names inside the image are spelt.
MovieSourceAnswer Fail(const std::string& reason) {
    MovieSourceAnswer a;
    a.kind = MovieSourceAnswer::Kind::Failed;
    a.reason = ShownText(reason);
    return a;
}

// Before handing out the descriptor, it checks that the file reaches the entry's last payload
// byte. Example: start 0, 2352-byte sectors, offset 16, 2048-byte payload and length 5000 give
// sectors = 2, so last = 4704 + 16 + 904 = 5624. A zero length checks only start.
MovieSourceAnswer InPlace(const ImageEntry& entry, const std::string& shown) {
    const int fd = ::open(entry.file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Fail(entry.file + " cannot be opened: " + std::strerror(errno));
    struct stat st {};
    const MovieRegion& r = entry.region;
    std::uint64_t last = r.start;
    if (r.length > 0) {
        const std::uint64_t sectors = (r.length - 1) / r.payloadBytes;
        last = r.start + sectors * r.sectorBytes + r.payloadOffset +
               (r.length - sectors * r.payloadBytes);
    }
    if (::fstat(fd, &st) != 0 || static_cast<std::uint64_t>(st.st_size) < last) {
        ::close(fd);
        return Fail(shown + " lies past the end of " + entry.file);
    }
    MovieSourceAnswer a;
    a.kind = MovieSourceAnswer::Kind::Found;
    a.region = entry.region;
    // The caller owns this descriptor; the rest of the region comes from the index.
    a.region.fd = fd;
    return a;
}

MovieSourceAnswer CopiedOut(const ImageIndex& index, const ImageEntry& entry, const Stamp& stamp,
                            const std::string& shown) {
    // The key joins the image path and the entry path with a newline, and reuse also needs an
    // unchanged image stamp.
    const std::string key = index.image + '\n' + entry.path;
    std::lock_guard lock(unpackedMutex);
    for (const Unpacked& u : unpacked) {
        if (u.key == key && u.stamp == stamp) {
            MovieSourceAnswer a;
            a.kind = MovieSourceAnswer::Kind::Found;
            // Each caller gets its own duplicate, so evicting the cached copy never closes a
            // descriptor in use.
            a.region.fd = ::fcntl(u.fd, F_DUPFD_CLOEXEC, 0);
            if (a.region.fd < 0)
                return Fail(shown + " cannot be opened: " + std::strerror(errno));
            struct stat st {};
            // A failed fstat reports length 0.
            a.region.length = ::fstat(u.fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
            return a;
        }
    }
    auto temp = UnnamedTempFile(shown);
    if (!temp)
        return Fail(temp.Error().Message());
    const int fd = *temp;
    // The whole entry is copied while unpackedMutex is held, so other copy-outs wait for it.
    const Result<void> copied = index.format == ImageFormat::Archive
                                    ? UnpackArchiveEntry(index.image, entry, fd)
                                    : CopyDiscFile(index.image, entry, fd);
    struct stat st {};
    if (!copied || ::fstat(fd, &st) != 0) {
        ::close(fd);
        // A successful copy with a failed fstat gets a reason of its own.
        return Fail(copied ? shown + " cannot be unpacked" : copied.Error().Message());
    }
    // The oldest copy is closed before the new one is added, keeping at most four.
    if (unpacked.size() >= kUnpackedKept) {
        ::close(unpacked.front().fd);
        unpacked.pop_front();
    }
    unpacked.push_back(Unpacked{key, stamp, fd});
    MovieSourceAnswer a;
    a.kind = MovieSourceAnswer::Kind::Found;
    a.region.fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (a.region.fd < 0)
        return Fail(shown + " cannot be opened: " + std::strerror(errno));
    a.region.length = static_cast<std::uint64_t>(st.st_size);
    return a;
}

} // namespace

bool IsImageFile(const std::string& path) {
    return LooksLikeDisc(path) || LooksLikeArchive(path);
}

// The stamp is taken before locking. A cached result counts only when it matches, and a cached
// failure is returned without reading again until the file changes. Reading happens under
// imagesMutex, so other images wait.
Result<std::shared_ptr<const ImageIndex>> IndexOfImage(const std::string& image) {
    Stamp stamp;
    if (!StampOf(image, stamp))
        return Failure(image + ": not a file that can be read");
    std::lock_guard lock(imagesMutex);
    if (auto it = images.find(image); it != images.end() && it->second.stamp == stamp) {
        if (!it->second.failure.empty())
            return Failure(it->second.failure);
        return it->second.index;
    }
    CachedImage cached;
    cached.stamp = stamp;
    // Disc images first: libarchive would read an ISO image as an archive too,
    // but without Rock Ridge's care for loops and without raw sectors.
    Result<ImageIndex> read =
        LooksLikeDisc(image) ? ReadDisc(image)
        : LooksLikeArchive(image)
            ? ReadArchive(image)
            : Result<ImageIndex>(Failure(image + ": not a disc image or an archive"));
    if (read)
        cached.index = std::make_shared<const ImageIndex>(std::move(*read));
    else
        cached.failure = read.Error().Message();
    // Only names not already cached join imagesRead. An image re-read after a change keeps its old
    // place, so eviction follows first reading, not last use. Holders of an evicted index's
    // shared_ptr keep it alive.
    if (images.find(image) == images.end()) {
        imagesRead.push_back(image);
        if (imagesRead.size() > kImagesKept) {
            images.erase(imagesRead.front());
            imagesRead.pop_front();
        }
    }
    images[image] = cached;
    if (!read)
        return Failure(cached.failure);
    return cached.index;
}

MovieSourceAnswer ResolveMovie(const std::string& name) {
    const MovieName split = SplitMovieName(name);
    // An empty inner path means the name is not inside an image, and the answer is left as its
    // default.
    if (split.inner.empty())
        return {};
    auto index = IndexOfImage(split.image);
    if (!index)
        return Fail(index.Error().Message());
    const ImageIndex& held = **index;
    // The binary search relies on entries being sorted by path.
    const auto it = std::lower_bound(
        held.entries.begin(), held.entries.end(), split.inner,
        [](const ImageEntry& e, const std::string& path) { return e.path < path; });
    const std::string shown = split.image + ": " + ShownText(split.inner);
    if (it == held.entries.end() || it->path != split.inner)
        return Fail(split.image + ": no " + ShownText(split.inner) + " inside");
    if (!it->damage.empty())
        return Fail(it->damage);
    if (it->inPlace)
        return InPlace(*it, shown);
    Stamp stamp;
    // The result of StampOf is not checked. The stamp only keys the unpacked copy, so a changed
    // image is copied afresh.
    StampOf(split.image, stamp);
    return CopiedOut(held, *it, stamp, shown);
}

} // namespace orvane::images
