// ISO 9660 as read here:
//   sector 16 on: volume descriptors, 2048 bytes each: type (0), "CD001" (1);
//     type 1 primary, type 2 supplementary (Joliet when its escape sequence
//     at 88 is "%/@", "%/C" or "%/E"), type 255 ends the set. The root's
//     directory record is at 156.
//   a directory record: length (0), extent (2, little-endian 32-bit), data
//     length (10), flags (25: 0x02 directory, 0x04 associated, 0x80 more
//     extents follow), name length (32), name (33), a pad byte when the name
//     length is even, then the System Use area (Rock Ridge: SUSP entries of
//     signature, length, version; "NM" names, "CE" continues elsewhere, "RE"
//     marks a relocated directory, "CL" points to one's place).
//   A record never crosses a sector: a zero length byte means "next sector".
#include "Iso9660.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace orvane::images {

namespace {

// Payload size of one sector and of one volume descriptor; a directory record never crosses a
// multiple of it.
constexpr std::uint32_t kSector = 2048;
// One folder larger than 16 MiB is refused outright, apart from the running total checked against
// kMaxDirectoryBytes.
constexpr std::uint64_t kMaxDirectory = 16ull * 1024 * 1024;
// How many "CE" continuation areas are followed from one record; passing this value as the
// starting count turns continuations off.
constexpr int kMaxContinuations = 8;

// Reads the little-endian half of the format's both-endian 32-bit fields: bytes 10 00 00 00 give
// 16.
std::uint32_t Le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Joliet names are big-endian UCS-2. Each 2-byte unit becomes one to three UTF-8 bytes, so 00 E9
// gives C3 A9. A trailing odd byte is dropped.
std::string Utf8FromUcs2(const unsigned char* p, std::size_t n) {
    std::string out;
    for (std::size_t i = 0; i + 1 < n; i += 2) {
        const unsigned c = static_cast<unsigned>(p[i]) << 8 | p[i + 1];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// "INTRO.VMD;1" -> "INTRO.VMD", "README.;1" -> "README".
std::string WithoutVersion(std::string name) {
    // Cuts at the last ';', then drops at most one trailing '.'. A name without ';' still loses a
    // final dot.
    const std::size_t semi = name.rfind(';');
    if (semi != std::string::npos)
        name.erase(semi);
    if (!name.empty() && name.back() == '.')
        name.pop_back();
    return name;
}

// State of one walk over the tree, set in declaration order by the aggregate initializer in
// ReadIsoFiles. Directory fills files while counting entries and bytes against the caps.
struct Walk {
    SectorSource& source;
    const std::string& image;
    std::vector<std::string>& problems;
    bool joliet = false;
    bool rockRidge = false;
    std::uint64_t base = 0; // the address of the track's first sector
    // Sum of all folder bytes read so far, compared with kMaxDirectoryBytes before each new
    // folder.
    std::uint64_t directoryBytes = 0;
    // Counted over the whole tree, not per folder, so the cap holds across recursion.
    std::size_t entries = 0;
    // Set once kMaxEntries is passed. Each Directory call returns when a child returns with it
    // set, which unwinds the whole walk.
    bool capped = false;
    // Extents of folders already entered. A second visit to any of them is refused, whether it
    // comes from a loop or from two links to one folder.
    std::set<std::uint64_t> seen;
    std::vector<IsoFile> files;

    void Problem(const std::string& what) { problems.push_back(image + ": " + what); }

    // The sector an extent starts at, in the source's numbering, when the
    // extent lies inside the track.
    bool Locate(std::uint64_t extent, std::uint64_t bytes, std::uint64_t& sector) const {
        // An extent below the track's start has no sector in the source's numbering.
        if (extent < base)
            return false;
        sector = extent - base;
        // Bytes are rounded up to whole sectors: 5000 bytes need 3. Zero bytes need 0 and pass at
        // any sector up to Sectors().
        const std::uint64_t count = (bytes + kSector - 1) / kSector;
        // The sector is checked first so the subtraction cannot wrap. With 100 sectors, sector 98
        // and a count of 3 fail.
        return sector <= source.Sectors() && count <= source.Sectors() - sector;
    }

    // The Rock Ridge facts of one record's System Use area.
    struct RockRidge {
        std::string name;
        bool hasName = false;
        bool relocated = false;      // "RE": listed where "CL" points instead
        std::uint64_t childLink = 0; // "CL": the directory's real extent
        bool hasChildLink = false;
        bool sharingProtocol = false; // "SP": the root's "." says Rock Ridge is used
    };

    // Walks SUSP entries of signature (0-1), length (2) and version (3). A length under 4 or past
    // the area ends the scan, which also keeps a zero length from looping forever.
    void ReadSystemUse(const unsigned char* p, std::size_t n, RockRidge& rr, int continuations) {
        std::size_t at = 0;
        while (at + 4 <= n) {
            const unsigned char* e = p + at;
            const std::size_t length = e[2];
            if (length < 4 || length > n - at)
                return;
            if (e[0] == 'S' && e[1] == 'P') {
                rr.sharingProtocol = true;
            } else if (e[0] == 'N' && e[1] == 'M' && length >= 5) {
                // Flag bits 0x02 and 0x04 mark the current and parent directory, which carry no
                // name. A name split over several "NM" entries is appended piece by piece.
                if ((e[4] & 0x06) == 0) {
                    rr.name.append(reinterpret_cast<const char*>(e + 5), length - 5);
                    rr.hasName = true;
                }
            } else if (e[0] == 'R' && e[1] == 'E') {
                rr.relocated = true;
            } else if (e[0] == 'C' && e[1] == 'L' && length >= 8) {
                rr.childLink = Le32(e + 4);
                rr.hasChildLink = true;
            } else if (e[0] == 'S' && e[1] == 'T') {
                return;
            } else if (e[0] == 'C' && e[1] == 'E' && length >= 28) {
                // The CE fields are both-endian, so their little-endian halves sit at 4, 12 and
                // 20.
                const std::uint64_t block = Le32(e + 4);
                const std::uint64_t offset = Le32(e + 12);
                const std::uint64_t size = Le32(e + 20);
                std::uint64_t sector = 0;
                // The continuation must fit in one sector and lie inside the track.
                if (continuations >= kMaxContinuations || offset + size > kSector ||
                    !Locate(block, kSector, sector))
                    return;
                unsigned char area[kSector];
                if (!source.Read(sector, 1, area))
                    return;
                // The count is carried down, so CE entries pointing at each other stop after
                // kMaxContinuations reads.
                ReadSystemUse(area + offset, static_cast<std::size_t>(size), rr, continuations + 1);
            }
            at += length;
        }
    }

    bool ReadDirectory(std::uint64_t extent, std::uint64_t bytes, const std::string& path,
                       std::vector<unsigned char>& out) {
        const std::string shown = path.empty() ? "/" : path;
        std::uint64_t sector = 0;
        if (!Locate(extent, bytes, sector)) {
            Problem("the folder " + shown + " lies past the end of the image");
            return false;
        }
        // Written as a subtraction so the total cannot overflow. directoryBytes only grows after
        // this check, so it never exceeds kMaxDirectoryBytes.
        if (bytes > kMaxDirectory || bytes > kMaxDirectoryBytes - directoryBytes) {
            Problem("the folder " + shown + " is too large to read (" + std::to_string(bytes) +
                    " bytes)");
            return false;
        }
        directoryBytes += bytes;
        const std::uint32_t count = static_cast<std::uint32_t>((bytes + kSector - 1) / kSector);
        out.assign(static_cast<std::size_t>(count) * kSector, 0);
        if (count > 0 && !source.Read(sector, count, out.data())) {
            Problem("the folder " + shown + " cannot be read");
            return false;
        }
        out.resize(static_cast<std::size_t>(bytes));
        return true;
    }

    // Lists one folder and recurses into its subfolders. depth is 0 at the root.
    void Directory(std::uint64_t extent, std::uint64_t bytes, const std::string& path, int depth) {
        if (!seen.insert(extent).second) {
            Problem("the folder " + (path.empty() ? std::string("/") : path) +
                    " loops back to a folder above it");
            return;
        }
        if (depth > kMaxDepth) {
            Problem("folders nested deeper than " + std::to_string(kMaxDepth) + " at " + path);
            return;
        }
        std::vector<unsigned char> dir;
        if (!ReadDirectory(extent, bytes, path, dir))
            return;
        std::size_t at = 0;
        while (at < dir.size()) {
            const std::size_t length = dir[at];
            if (length == 0) {
                // A zero length byte means the rest of this sector is padding, so at 2100 the walk
                // jumps to 4096.
                at = (at / kSector + 1) * kSector;
                continue;
            }
            // The name length byte at 32 is read only when it is inside the buffer. A short tail
            // leaves 0 and fails the check below.
            const std::size_t nameLength = at + 33 <= dir.size() ? dir[at + 32] : 0;
            // Rejects a record under the 34-byte minimum, one running past the buffer, a name
            // longer than its record, or a record crossing a sector. This ends the folder, but
            // files already added stay.
            if (length < 34 || length > dir.size() - at || 33 + nameLength > length ||
                (at % kSector) + length > kSector) {
                Problem("a damaged entry in the folder " + (path.empty() ? "/" : path));
                return;
            }
            const unsigned char* r = dir.data() + at;
            // The position is advanced before the skips below, so every continue moves on.
            at += length;
            const unsigned char flags = r[25];
            if (nameLength == 1 && (r[33] == 0 || r[33] == 1))
                continue; // "." and ".."
            if ((flags & 0x04) != 0)
                continue; // an associated file (Apple resource forks and the like)
            // Counted before the Rock Ridge and name checks, so skipped relocated or badly named
            // entries count too.
            if (++entries > kMaxEntries) {
                if (!capped)
                    Problem("more than " + std::to_string(kMaxEntries) +
                            " entries; the rest are not read");
                capped = true;
                return;
            }
            std::string name;
            RockRidge rr;
            if (rockRidge) {
                // The System Use area follows the name, plus a pad byte when the name length is
                // even. Name length 10 gives 44, and 11 also gives 44.
                const std::size_t su = 33 + nameLength + (nameLength % 2 == 0 ? 1 : 0);
                if (su < length)
                    ReadSystemUse(r + su, length - su, rr, 0);
                // A relocated folder is reached through its "CL" record instead, so it is not
                // listed twice.
                if (rr.relocated)
                    continue;
            }
            if (rr.hasName)
                name = rr.name;
            else if (joliet)
                name = WithoutVersion(Utf8FromUcs2(r + 33, nameLength));
            else
                name =
                    WithoutVersion(std::string(reinterpret_cast<const char*>(r + 33), nameLength));
            const std::string child = path + "/" + name;
            // An empty name, ".", "..", or a name containing '/' or NUL is skipped, because paths
            // are built by joining names with '/'.
            if (name.empty() || name == "." || name == ".." ||
                name.find_first_of(std::string("/\0", 2)) != std::string::npos) {
                Problem("an entry of " + (path.empty() ? std::string("/") : path) +
                        " has a name no file can have");
                continue;
            }
            std::uint64_t childExtent = Le32(r + 2);
            std::uint64_t childBytes = Le32(r + 10);
            // Checked before the flags, so a "CL" record is walked as a folder whatever its own
            // flags say.
            if (rr.hasChildLink) {
                // A relocated directory: its size is in its own "." record.
                childExtent = rr.childLink;
                std::uint64_t sector = 0;
                unsigned char first[kSector];
                if (!Locate(childExtent, kSector, sector) || !source.Read(sector, 1, first) ||
                    first[0] < 34) {
                    Problem("the folder " + child + " lies past the end of the image");
                    continue;
                }
                childBytes = Le32(first + 10);
                Directory(childExtent, childBytes, child, depth + 1);
            } else if ((flags & 0x02) != 0) {
                Directory(childExtent, childBytes, child, depth + 1);
            } else if ((flags & 0x80) != 0) {
                // Multi-extent files are reported and left out of files.
                Problem(child + " is stored in several pieces, which is not read");
            } else {
                IsoFile file{child, 0, childBytes, {}};
                // A file outside the track is still listed, with damage set.
                if (!Locate(childExtent, childBytes, file.sector))
                    file.damage = image + ": " + child + " lies past the end of the image";
                files.push_back(std::move(file));
            }
            // Stops this folder as soon as a child walk reached the entry cap.
            if (capped)
                return;
        }
    }
};

bool IsDescriptor(const unsigned char* d) {
    return std::memcmp(d + 1, "CD001", 5) == 0;
}

// The first record of a directory is "." and names the directory's own extent.
bool SelfRecordAt(SectorSource& source, std::uint64_t sector, std::uint64_t extent) {
    unsigned char first[kSector];
    if (sector >= source.Sectors() || !source.Read(sector, 1, first))
        return false;
    // A "." record is at least 34 bytes, has name length 1 and name byte 0, and its own extent
    // equals the one given.
    return first[0] >= 34 && first[32] == 1 && first[33] == 0 && Le32(first + 2) == extent;
}

} // namespace

Result<std::vector<IsoFile>> ReadIsoFiles(SectorSource& source, const std::string& image,
                                          std::vector<std::string>& problems) {
    unsigned char primary[kSector];
    unsigned char descriptor[kSector];
    bool havePrimary = false;
    bool haveJoliet = false;
    unsigned char joliet[kSector];
    // The set ends with type 255; a damaged set is not followed past 64.
    for (std::uint64_t s = 16; s < 16 + 64; ++s) {
        // An unreadable sector, or one without "CD001", ends the scan just as type 255 does.
        if (!source.Read(s, 1, descriptor) || !IsDescriptor(descriptor))
            break;
        // Only the first primary descriptor and the first Joliet descriptor are kept.
        if (descriptor[0] == 1 && !havePrimary) {
            std::memcpy(primary, descriptor, kSector);
            havePrimary = true;
        } else if (descriptor[0] == 2 && !haveJoliet && descriptor[88] == '%' &&
                   descriptor[89] == '/' &&
                   (descriptor[90] == '@' || descriptor[90] == 'C' || descriptor[90] == 'E')) {
            std::memcpy(joliet, descriptor, kSector);
            haveJoliet = true;
        } else if (descriptor[0] == 255) {
            break;
        }
    }
    if (!havePrimary)
        return Failure(image + ": no ISO 9660 file system inside");

    // Fields in order: source, image, problems, joliet, rockRidge, base, directoryBytes, entries,
    // capped, seen, files.
    Walk walk{source, image, problems, false, false, 0, 0, 0, false, {}, {}};
    const unsigned char* root = primary + 156;
    const std::uint64_t rootExtent = Le32(root + 2);
    // Extents count from the track's start, or (after audio tracks, as on a
    // mixed-mode disc) from the disc's.
    if (SelfRecordAt(source, rootExtent, rootExtent)) {
        walk.base = 0;
    } else if (source.TrackStart() > 0 && rootExtent >= source.TrackStart() &&
               SelfRecordAt(source, rootExtent - source.TrackStart(), rootExtent)) {
        // Extents count from the disc here. For example, TrackStart 11250 and root extent 11268
        // give track sector 18.
        walk.base = source.TrackStart();
    } else {
        return Failure(image + ": the file system's root folder lies past the end of the image");
    }
    // Rock Ridge announces itself in the root's "." record.
    {
        unsigned char first[kSector];
        std::uint64_t sector = 0;
        // The root's System Use area starts at 34, because the one-byte "." name needs no pad.
        if (walk.Locate(rootExtent, kSector, sector) && source.Read(sector, 1, first) &&
            first[0] >= 34 && first[32] == 1) {
            Walk::RockRidge rr;
            const std::size_t length = first[0];
            if (length > 34)
                walk.ReadSystemUse(first + 34, length - 34, rr, kMaxContinuations);
            walk.rockRidge = rr.sharingProtocol;
        }
    }
    const unsigned char* tree = root;
    // Joliet is used only without Rock Ridge, and only when its root lies inside the track.
    // Otherwise the primary tree's plain names are used.
    if (!walk.rockRidge && haveJoliet) {
        const unsigned char* jolietRoot = joliet + 156;
        std::uint64_t sector = 0;
        if (walk.Locate(Le32(jolietRoot + 2), Le32(jolietRoot + 10), sector)) {
            walk.joliet = true;
            tree = jolietRoot;
        }
    }
    walk.Directory(Le32(tree + 2), Le32(tree + 10), "", 0);
    // Sorted by path in byte order, so the listing does not depend on the order of folders on the
    // disc.
    std::sort(walk.files.begin(), walk.files.end(),
              [](const IsoFile& a, const IsoFile& b) { return a.path < b.path; });
    return std::move(walk.files);
}

} // namespace orvane::images
