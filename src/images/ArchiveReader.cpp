// Where an entry's bytes lie, for reading it in place:
//   zip: the end record "PK\5\6" gives the central directory's size (12)
//     and place (16); each of its headers "PK\1\2" has flags (8; bit 0
//     encrypted), method (10; 0 stored), name length (28), extra (30) and
//     comment (32) lengths, the local header's place (42), the name (46).
//     The local header "PK\3\4" has method (8), name length (26), extra
//     length (28); the data follows its 30 bytes, name and extra.
//   tar: 512-byte headers; the size is octal at 124, the type at 156 ('x',
//     'g' and 'L' headers carry the next entry's long names before it); the
//     data follows its header.
#include "ArchiveReader.h"
#include "ReadAt.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::images {

namespace {

// Deleter for ArchivePtr, so the libarchive reader is freed on every return path, including the
// early failures in OpenArchive and in the entry loops.
struct ArchiveCloser {
    void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveCloser>;

// Opens a new streaming reader at the archive's start. UnpackArchiveEntry therefore reopens the
// archive rather than reusing the reader ReadArchive walked. On failure `why` gets libarchive's
// message, or a fallback when it has none, and the result is null.
ArchivePtr OpenArchive(const std::string& path, std::string& why) {
    ArchivePtr a(archive_read_new());
    // All decompression filters are enabled, so a compressed tar is unwrapped before the tar
    // reader sees it. ReadArchive later checks the filter count to tell such a tar from a plain
    // one.
    archive_read_support_filter_all(a.get());
    // Archives only: disc images are read by the disc reader, and a raw or
    // empty "format" would take any file.
    archive_read_support_format_zip(a.get());
    archive_read_support_format_7zip(a.get());
    archive_read_support_format_tar(a.get());
    archive_read_support_format_gnutar(a.get());
    archive_read_support_format_cpio(a.get());
    archive_read_support_format_rar(a.get());
    archive_read_support_format_rar5(a.get());
    archive_read_support_format_lha(a.get());
    archive_read_support_format_cab(a.get());
    // 64 KiB is the block size libarchive reads the file in.
    if (archive_read_open_filename(a.get(), path.c_str(), 64 * 1024) != ARCHIVE_OK) {
        const char* e = archive_error_string(a.get());
        why = e != nullptr ? e : "not an archive";
        return nullptr;
    }
    return a;
}

// Error text for problem lines. Newlines become spaces so each message stays on one line, and a
// reader with no message reports "damaged".
std::string Why(archive* a) {
    const char* e = archive_error_string(a);
    std::string s = e != nullptr ? e : "damaged";
    std::replace(s.begin(), s.end(), '\n', ' ');
    return s;
}

// Gives a name one rooted form. Every leading "./" is removed, then every leading "/", and a
// single "/" is put back. So "./a/b", "/a/b" and "a/b" all give "/a/b", and an empty name gives
// "/". UnpackArchiveEntry compares names in this same form.
std::string EntryPath(archive_entry* e) {
    const char* name = archive_entry_pathname(e);
    std::string p = name != nullptr ? name : "";
    while (p.rfind("./", 0) == 0)
        p.erase(0, 2);
    while (!p.empty() && p.front() == '/')
        p.erase(0, 1);
    return "/" + p;
}

// Reads up to n ASCII octal digits from the field's first byte and stops at the first byte outside
// '0'..'7', such as the NUL or space that ends a tar field. For example, "0000644" gives 420.
std::uint64_t Octal(const unsigned char* p, std::size_t n) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n && p[i] >= '0' && p[i] <= '7'; ++i)
        v = v * 8 + (p[i] - '0');
    return v;
}

// Little-endian field readers; the caller must have 2 (or 4) readable bytes at p.
std::uint32_t Le16(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0] | p[1] << 8);
}
std::uint32_t Le32(const unsigned char* p) {
    return Le16(p) | Le16(p + 2) << 16;
}

// A zip's stored entries by name: where their local headers are, from the
// central directory (libarchive's header positions are not file offsets
// for every zip it reads).
std::map<std::string, std::uint64_t> StoredZipEntries(int fd, std::uint64_t fileBytes) {
    // Any failure below returns this map as it stands (empty until the directory walk), and every
    // zip entry missing from it is then unpacked instead of read in place.
    std::map<std::string, std::uint64_t> stored;
    // The end record is in the last 22 bytes plus a comment of up to 64 KiB.
    const std::uint64_t tail = std::min<std::uint64_t>(fileBytes, 22 + 65535);
    std::vector<unsigned char> end(static_cast<std::size_t>(tail));
    if (tail < 22 || !ReadAt(fd, end.data(), end.size(), fileBytes - tail))
        return stored;
    // Starts one past the last place a 22-byte record can begin; the do-while steps back before
    // each test. So positions end.size()-22 down to 0 are checked, and the record nearest the
    // file's end wins.
    std::size_t at = end.size() - 22 + 1;
    do {
        --at;
    } while (at > 0 && std::memcmp(&end[at], "PK\5\6", 4) != 0);
    // The loop also ends at position 0 without a match, so the signature is tested once more.
    if (std::memcmp(&end[at], "PK\5\6", 4) != 0)
        return stored;
    const std::uint64_t directoryBytes = Le32(&end[at + 12]);
    const std::uint64_t directoryAt = Le32(&end[at + 16]);
    // The directory size is capped before it is allocated, and the directory must lie wholly
    // inside the file.
    if (directoryBytes > kMaxDirectoryBytes || directoryAt + directoryBytes > fileBytes)
        return stored;
    std::vector<unsigned char> dir(static_cast<std::size_t>(directoryBytes));
    if (!ReadAt(fd, dir.data(), dir.size(), directoryAt))
        return stored;
    // Walks the central headers in order. It stops at the first record that lacks the signature,
    // has fewer than its 46 fixed bytes, or whose name, extra and comment would run past the
    // directory.
    for (std::size_t p = 0; p + 46 <= dir.size() && std::memcmp(&dir[p], "PK\1\2", 4) == 0;) {
        const std::size_t nameBytes = Le16(&dir[p + 28]);
        const std::size_t next = p + 46 + nameBytes + Le16(&dir[p + 30]) + Le16(&dir[p + 32]);
        if (next > dir.size())
            break;
        // Only stored, unencrypted entries can be read in place. A local-header offset of all ones
        // is the zip64 marker, so such entries are left to unpacking. Keys are the raw stored
        // names, not EntryPath's form, and emplace keeps the first of duplicate names.
        const bool plain = Le16(&dir[p + 10]) == 0 && (dir[p + 8] & 1) == 0;
        if (plain && Le32(&dir[p + 42]) != 0xFFFFFFFF)
            stored.emplace(std::string(reinterpret_cast<const char*>(&dir[p + 46]), nameBytes),
                           Le32(&dir[p + 42]));
        p = next;
    }
    return stored;
}

// Where a stored zip entry's data starts: after its local header, which
// must name the same file.
std::uint64_t ZipDataAt(int fd, std::uint64_t header, const std::string& name) {
    // The local header must carry its signature, method 0 and a name of the same length, and the
    // name must match byte for byte. Otherwise the result is 0, which ReadArchive takes as "not in
    // place".
    unsigned char h[30];
    if (!ReadAt(fd, h, sizeof h, header) || std::memcmp(h, "PK\3\4", 4) != 0 || Le16(h + 8) != 0 ||
        Le16(h + 26) != name.size())
        return 0;
    std::string stored(name.size(), '\0');
    if (!ReadAt(fd, reinterpret_cast<unsigned char*>(stored.data()), stored.size(), header + 30) ||
        stored != name)
        return 0;
    // Data follows the fixed 30 bytes, the name and the local extra field, whose length may differ
    // from the central one. For example, a header at 100 with a 9-byte name and no extra gives
    // 139.
    return header + 30 + Le16(h + 26) + Le16(h + 28);
}

// The byte a plain tar entry's data starts at, from its header (at
// libarchive's header position, the first of any long-name headers).
std::uint64_t TarDataAt(int fd, std::uint64_t at, std::uint64_t bytes) {
    // Steps over up to four extended or long-name headers, each with its data rounded up to whole
    // 512-byte blocks. An 'L' header of size 100 moves `at` by 512 + 512. A longer chain gives 0.
    unsigned char h[512];
    for (int k = 0; k <= 4; ++k) {
        if (!ReadAt(fd, h, sizeof h, at))
            return 0;
        if (h[156] == 'x' || h[156] == 'g' || h[156] == 'L') {
            at += 512 + (Octal(h + 124, 12) + 511) / 512 * 512;
            continue;
        }
        // The real header must be a plain-file type, and its octal size must equal libarchive's.
        // This confirms that `at` really is this entry's header.
        if ((h[156] != '0' && h[156] != 0 && h[156] != '7') || Octal(h + 124, 12) != bytes)
            return 0;
        return at + 512;
    }
    return 0;
}

} // namespace

// A cheap guess before a full read. It first checks the name's ending, case-blind. Only the part
// from the last '/' is used, so dots in folder names don't count. Then it checks the magic bytes
// at offset 0 and the tar marker at 257.
bool LooksLikeArchive(const std::string& path) {
    std::string lower = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/'));
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* e :
         {".zip", ".7z", ".tar", ".tgz", ".tbz2", ".tbz", ".txz", ".tzst", ".tar.gz", ".tar.bz2",
          ".tar.xz", ".tar.zst", ".tar.lz", ".tar.lzma", ".rar", ".cpio", ".lha", ".lzh", ".cab"}) {
        const std::size_t n = std::strlen(e);
        if (lower.size() >= n && lower.compare(lower.size() - n, n, e) == 0)
            return true;
    }
    // O_NONBLOCK keeps the open from waiting when the path names a FIFO. Each check below counts
    // only if its read succeeded, so a short file can still match by its first bytes.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char m[6] = {};
    unsigned char tar[6] = {};
    const bool head = ReadAt(fd, m, sizeof m, 0);
    const bool ustar = ReadAt(fd, tar, sizeof tar, 257);
    ::close(fd);
    return (head &&
            (std::memcmp(m, "PK\3\4", 4) == 0 || std::memcmp(m, "7z\xBC\xAF\x27\x1C", 6) == 0 ||
             std::memcmp(m, "Rar!", 4) == 0)) ||
           (ustar && std::memcmp(tar, "ustar", 5) == 0);
}

// Walks every header once, recording each regular file's path, size, and header number n. That
// number counts non-files too, so UnpackArchiveEntry can step back to the same header. It also
// records whether the entry can be read in place. A fatal error or too many entries ends the walk
// but keeps the entries found so far, with a line in problems.
Result<ImageIndex> ReadArchive(const std::string& path) {
    std::string why;
    ArchivePtr a = OpenArchive(path, why);
    if (!a)
        return Failure(path + ": not an archive that can be read (" + why + ")");
    // A second descriptor on the same file is used for direct reads of zip and tar headers, apart
    // from libarchive's own reading.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0) {
        if (fd >= 0)
            ::close(fd);
        return Failure(path + ": cannot be read: " + std::strerror(errno));
    }
    const auto fileBytes = static_cast<std::uint64_t>(st.st_size);
    ImageIndex index;
    index.image = path;
    index.format = ImageFormat::Archive;
    archive_entry* e = nullptr;
    std::map<std::string, std::uint64_t> zipStored;
    bool zipRead = false;
    for (std::size_t n = 0;; ++n) {
        const int r = archive_read_next_header(a.get(), &e);
        if (r == ARCHIVE_EOF)
            break;
        if (r == ARCHIVE_FATAL) {
            index.problems.push_back(path + ": damaged after " + std::to_string(n) +
                                     " entries: " + Why(a.get()));
            break;
        }
        // kMaxEntries bounds the walk, counting every header, not only files.
        if (n >= kMaxEntries) {
            index.problems.push_back(path + ": more than " + std::to_string(kMaxEntries) +
                                     " entries; the rest are not read");
            break;
        }
        if (archive_entry_filetype(e) != AE_IFREG)
            continue;
        ImageEntry entry;
        entry.path = EntryPath(e);
        entry.archiveIndex = n;
        // An entry whose size the archive doesn't give counts as 0 bytes, which also keeps it from
        // being read in place.
        entry.bytes =
            archive_entry_size_is_set(e) != 0
                ? static_cast<std::uint64_t>(std::max<la_int64_t>(0, archive_entry_size(e)))
                : 0;
        // Reading two data bytes both checks how the entry starts and brings out a decode error
        // now. Such an error is kept as damage, so the entry is not read in place.
        unsigned char first[2] = {};
        const la_ssize_t got = archive_read_data(a.get(), first, 2);
        if (got < 0) {
            index.problems.push_back(path + ": " + entry.path + " cannot be read: " + Why(a.get()));
            entry.damage = path + ": " + entry.path + " cannot be read: " + Why(a.get());
        }
        entry.startsLikeMovie = got == 2 && first[0] == 0x2e && first[1] == 0x03;
        if (entry.damage.empty() && entry.bytes > 0) {
            // The base mask folds a format's variants into one family, so every zip variant
            // compares equal to ARCHIVE_FORMAT_ZIP.
            const int format = archive_format(a.get()) & ARCHIVE_FORMAT_BASE_MASK;
            std::uint64_t data = 0;
            if (format == ARCHIVE_FORMAT_ZIP) {
                // The central directory is read once, on the first zip entry with data, and reused
                // for the rest.
                if (!zipRead) {
                    zipStored = StoredZipEntries(fd, fileBytes);
                    zipRead = true;
                }
                const char* raw = archive_entry_pathname(e);
                if (auto it = zipStored.find(raw != nullptr ? raw : ""); it != zipStored.end())
                    data = ZipDataAt(fd, it->second, it->first);
            } else if (format == ARCHIVE_FORMAT_TAR && archive_filter_count(a.get()) == 1 &&
                       archive_read_header_position(a.get()) >= 0) {
                // Only a tar with a single filter, that is without compression, has header
                // positions that are file offsets, so only then is TarDataAt asked.
                data =
                    TarDataAt(fd, static_cast<std::uint64_t>(archive_read_header_position(a.get())),
                              entry.bytes);
            }
            // A start the file can't hold whole is dropped. The check subtracts rather than adds,
            // so data + bytes cannot overflow.
            if (data > 0 && (data > fileBytes || entry.bytes > fileBytes - data))
                data = 0;
            if (data > 0) {
                entry.inPlace = true;
                entry.file = path;
                entry.region.start = data;
                entry.region.length = entry.bytes;
                // The region is flat bytes: sector and payload sizes are equal and the payload
                // offset is 0, so no sector framing is skipped.
                entry.region.sectorBytes = entry.region.payloadBytes = 2048;
                entry.region.payloadOffset = 0;
            }
        }
        index.entries.push_back(std::move(entry));
    }
    ::close(fd);
    // Sorted by normalised path, while archiveIndex keeps each entry's place in the archive's own
    // order.
    std::sort(index.entries.begin(), index.entries.end(),
              [](const ImageEntry& x, const ImageEntry& y) { return x.path < y.path; });
    return index;
}

// Reopens the archive and steps to the header number ReadArchive recorded. It then requires the
// same path, so an archive changed since then is refused. Each block is written with pwrite at its
// own offset, so gaps between blocks stay unwritten. The file is then truncated to the highest
// byte written, which drops any longer earlier content in fd.
Result<void> UnpackArchiveEntry(const std::string& path, const ImageEntry& entry, int fd) {
    const std::string name = path + ": " + entry.path;
    // The recorded size is checked before any work. Blocks are checked again below, since an unset
    // size was recorded as 0.
    if (entry.bytes > kMaxMovieBytes)
        return Failure(name + " is larger than any movie (4 GiB)");
    std::string why;
    ArchivePtr a = OpenArchive(path, why);
    if (!a)
        return Failure(path + ": not an archive that can be read (" + why + ")");
    archive_entry* e = nullptr;
    // Reads archiveIndex + 1 headers, so the last one read is the entry's own.
    for (std::size_t n = 0; n <= entry.archiveIndex; ++n) {
        if (archive_read_next_header(a.get(), &e) != ARCHIVE_OK && archive_errno(a.get()) != 0)
            return Failure(name + " cannot be read: " + Why(a.get()));
        if (e == nullptr)
            return Failure(name + " is no longer in the archive");
    }
    if (EntryPath(e) != entry.path)
        return Failure(name + " is no longer in the archive");
    std::uint64_t written = 0;
    for (;;) {
        const void* block = nullptr;
        std::size_t size = 0;
        la_int64_t offset = 0;
        const int r = archive_read_data_block(a.get(), &block, &size, &offset);
        if (r == ARCHIVE_EOF)
            break;
        // Codes from ARCHIVE_WARN up are taken as usable data; only lower ones fail.
        if (r < ARCHIVE_WARN)
            return Failure(name + " cannot be unpacked: " + Why(a.get()));
        if (offset < 0 || static_cast<std::uint64_t>(offset) + size > kMaxMovieBytes)
            return Failure(name + " is larger than any movie (4 GiB)");
        const auto* p = static_cast<const unsigned char*>(block);
        std::size_t done = 0;
        while (done < size) {
            const ssize_t w =
                ::pwrite(fd, p + done, size - done,
                         static_cast<off_t>(static_cast<std::uint64_t>(offset) + done));
            // An interrupted write is retried. A write of zero bytes counts as failure, so the
            // loop cannot spin.
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                return Failure(name + " cannot be unpacked: " + std::strerror(errno));
            done += static_cast<std::size_t>(w);
        }
        // The furthest end rather than a sum, since blocks may leave gaps. An empty entry leaves
        // 0, truncating fd to nothing.
        written = std::max(written, static_cast<std::uint64_t>(offset) + size);
    }
    if (::ftruncate(fd, static_cast<off_t>(written)) != 0)
        return Failure(name + " cannot be unpacked: " + std::strerror(errno));
    return {};
}

} // namespace orvane::images
