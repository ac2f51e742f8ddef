/*
 * Opens a disc image as a SectorSource picked by its extension, then walks its ISO 9660 tree into
 * an ImageIndex. A .cue sheet, a lone .bin or .img, or any other file becomes a FileSectors over
 * one file, with raw sectors probed at sector 16. A .toc or .nrg becomes a CdioSectors read
 * through libcdio. Sector numbers given to Read count from the track's first sector, and every
 * read yields 2048 payload bytes per sector. FileSectors can say where each sector lies, so
 * ReadDisc marks its entries in place. CdioSectors cannot, so CopyDiscFile reopens the image and
 * copies those entries out.
 */
#include "DiscReader.h"
#include "ReadAt.h"

#include "CueSheet.h"
#include "Iso9660.h"

#include <cdio/cdio.h>
#include <cdio/logging.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvane::images {

namespace {

// User data per sector: Read always fills this many bytes per sector, whatever shape the sectors
// are stored in.
constexpr std::uint32_t kPayload = 2048;
// A whole raw sector: sync, header and subheader bytes around the 2048-byte payload.
constexpr std::uint32_t kRaw = 2352;

// Lower-cased text after the last dot of the name. It is empty when there is no dot or the dot
// belongs to a folder: "Game.CUE" gives "cue" and "/a.b/IMAGE" gives "".
std::string Extension(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string e = path.substr(dot + 1);
    for (char& c : e)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// Owns one descriptor and closes it once. Copying is deleted so that two owners can never close
// the same number.
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// A data track kept in a file: flat 2048-byte sectors or raw ones.
class FileSectors final : public SectorSource {
  public:
    FileSectors(std::string file, int fd, std::uint64_t start, std::uint64_t sectors,
                std::uint64_t trackStart, std::uint32_t sectorBytes, std::uint32_t payloadOffset)
        : file_(std::move(file)), fd_(fd), start_(start), sectors_(sectors),
          trackStart_(trackStart), sectorBytes_(sectorBytes), payloadOffset_(payloadOffset) {}

    // The bound is written as count > sectors_ - sector so that sector + count cannot overflow:
    // with 100 sectors, sector 98 and count 3 are refused. Flat tracks are read in one call. Raw
    // tracks are read one sector at a time, keeping 2048 bytes from payloadOffset. Example:
    // MODE1/2352 sector 5 at start 0 is read from byte 11760, and its payload begins at byte
    // 11776.
    bool Read(std::uint64_t sector, std::uint32_t count, unsigned char* out) override {
        if (sector > sectors_ || count > sectors_ - sector)
            return false;
        const std::uint64_t at = start_ + sector * sectorBytes_;
        if (sectorBytes_ == kPayload)
            return ReadAt(fd_.fd, out, static_cast<std::size_t>(count) * kPayload, at);
        // The scratch sector is kept between calls, so each raw read reuses it instead of
        // allocating.
        raw_.resize(sectorBytes_);
        for (std::uint32_t i = 0; i < count; ++i) {
            if (!ReadAt(fd_.fd, raw_.data(), sectorBytes_, at + std::uint64_t{i} * sectorBytes_))
                return false;
            std::memcpy(out + std::size_t{i} * kPayload, raw_.data() + payloadOffset_, kPayload);
        }
        return true;
    }
    std::uint64_t Sectors() const override { return sectors_; }
    std::uint64_t TrackStart() const override { return trackStart_; }
    // Gives the byte where `sector`'s stored form begins, plus the track's shape. It does no
    // bounds check and leaves the region's length for the caller to set. It always answers true,
    // so ReadDisc marks these entries as read in place.
    bool Place(std::uint64_t sector, std::string& file, MovieRegion& region) const override {
        file = file_;
        region.start = start_ + sector * sectorBytes_;
        region.sectorBytes = sectorBytes_;
        region.payloadOffset = payloadOffset_;
        region.payloadBytes = kPayload;
        return true;
    }

  private:
    std::string file_;
    Fd fd_;
    std::uint64_t start_, sectors_, trackStart_;
    std::uint32_t sectorBytes_, payloadOffset_;
    std::vector<unsigned char> raw_;
};

// The first data track of a disc libcdio opens (.toc, .nrg).
class CdioSectors final : public SectorSource {
  public:
    CdioSectors(CdIo_t* cdio, lsn_t start, std::uint64_t sectors)
        : cdio_(cdio), start_(start), sectors_(sectors) {}
    // The handle passed in by OpenCdio is owned from construction on and destroyed here.
    ~CdioSectors() override { cdio_destroy(cdio_); }
    CdioSectors(const CdioSectors&) = delete;
    CdioSectors& operator=(const CdioSectors&) = delete;

    // libcdio reads count sectors of 2048 bytes from the disc address start_ + sector; the same
    // bound check as FileSectors keeps the sum in range.
    bool Read(std::uint64_t sector, std::uint32_t count, unsigned char* out) override {
        if (sector > sectors_ || count > sectors_ - sector)
            return false;
        return cdio_read_data_sectors(
                   cdio_, out, static_cast<lsn_t>(static_cast<std::uint64_t>(start_) + sector),
                   kPayload, count) == DRIVER_OP_SUCCESS;
    }
    std::uint64_t Sectors() const override { return sectors_; }
    std::uint64_t TrackStart() const override { return static_cast<std::uint64_t>(start_); }
    // libcdio does not expose where sectors lie in its files, so entries of these images are
    // copied out instead.
    bool Place(std::uint64_t, std::string&, MovieRegion&) const override { return false; }

  private:
    CdIo_t* cdio_;
    lsn_t start_;
    std::uint64_t sectors_;
};

Result<std::unique_ptr<SectorSource>> OpenCdio(const std::string& path, driver_id_t driver) {
    // libcdio reports damage on standard error; the reasons here say it once.
    static std::once_flag quiet;
    // The global log level is set once across all threads, leaving only assertion-level messages.
    std::call_once(quiet, [] { cdio_loglevel_default = CDIO_LOG_ASSERT; });
    CdIo_t* cdio = cdio_open(path.c_str(), driver);
    if (cdio == nullptr)
        return Failure(path + ": not a disc image libcdio can read");
    const track_t first = cdio_get_first_track_num(cdio);
    const track_t count = cdio_get_num_tracks(cdio);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK) {
        cdio_destroy(cdio);
        return Failure(path + ": its track list cannot be read");
    }
    // The CDIO_CD_MAX_TRACKS bound stops a damaged track count from walking past the largest track
    // number a CD can have.
    for (track_t t = first; t < first + count && t <= CDIO_CD_MAX_TRACKS; ++t) {
        if (cdio_get_track_format(cdio, t) == TRACK_FORMAT_AUDIO)
            continue;
        const lsn_t start = cdio_get_track_lsn(cdio, t);
        const unsigned int sectors = cdio_get_track_sec_count(cdio, t);
        // The first non-audio track with no usable start or length ends the search; later tracks
        // are not tried.
        if (start == CDIO_INVALID_LSN || start < 0 || sectors == 0)
            break;
        // The handle's ownership passes to the source here. Every other return destroys it first.
        return std::unique_ptr<SectorSource>(std::make_unique<CdioSectors>(cdio, start, sectors));
    }
    cdio_destroy(cdio);
    return Failure(path + ": no data track (every track is audio)");
}

// Treats the file as flat 2048-byte sectors and reports its size through fileBytes. A partial
// trailing sector is dropped: 5000 bytes give 2 sectors. O_NONBLOCK keeps opening a FIFO or device
// from blocking before the regular-file check refuses it. `image` is the name failures begin with.
Result<std::unique_ptr<SectorSource>> OpenFile(const std::string& path, const std::string& image,
                                               std::uint64_t& fileBytes) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failure(image + ": " + path + " cannot be opened: " + std::strerror(errno));
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Failure(image + ": " + path + " is not a regular file");
    }
    fileBytes = static_cast<std::uint64_t>(st.st_size);
    // Owned by the source from here on.
    return std::unique_ptr<SectorSource>(
        std::make_unique<FileSectors>(path, fd, 0, fileBytes / kPayload, 0, kPayload, 0));
}

// A .bin with no sheet: one data track, raw or flat, told by sector 16.
Result<std::unique_ptr<SectorSource>> OpenLoneBin(const std::string& path) {
    // Opened flat first, so a missing or non-regular file fails just as OpenFile makes it.
    std::uint64_t bytes = 0;
    auto flat = OpenFile(path, path, bytes);
    if (!flat)
        return flat;
    unsigned char probe[kRaw];
    // A second descriptor for the raw probe. The flat source keeps its own until it is dropped.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failure(path + ": cannot be opened: " + std::strerror(errno));
    // Sector 16 in raw layout begins at byte 37632. A file too short to hold it reads as flat.
    const bool raw = ReadAt(fd, probe, kRaw, 16ull * kRaw);
    const int mode = raw ? RawSectorMode(probe) : 0;
    // No sync pattern at that place means the file is kept as flat sectors, and the probe
    // descriptor is closed.
    if (mode == 0) {
        ::close(fd);
        return flat;
    }
    // MODE1 payload follows 16 bytes of sync and header; MODE2 form 1 adds an 8-byte subheader,
    // giving 24. The unused flat source is dropped here, and its Fd closes its descriptor.
    return std::unique_ptr<SectorSource>(
        std::make_unique<FileSectors>(path, fd, 0, bytes / kRaw, 0, kRaw, mode == 1 ? 16u : 24u));
}

Result<std::unique_ptr<SectorSource>> OpenCue(const std::string& path) {
    auto track = ReadCueSheet(path);
    if (!track)
        return track.Error();
    // The .bin path comes from the sheet as found on disk, not relative to the working folder.
    const int fd = ::open(track->file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return Failure(path + ": track " + std::to_string(track->number) + "'s file " +
                       track->file + " cannot be opened: " + std::strerror(errno));
    // The source is made before the probe, so its Fd closes the descriptor on every failure return
    // below.
    auto source =
        std::make_unique<FileSectors>(track->file, fd, track->fileStart, track->sectors,
                                      track->discStart, track->sectorBytes, track->payloadOffset);
    // The sheet's mode must be the sectors' own: a MODE1 sheet over MODE2
    // sectors would read every payload 8 bytes off.
    if (track->sectorBytes == kRaw) {
        unsigned char probe[kRaw];
        // Probes the track's sector 16, where ISO 9660 descriptors begin, counted from the track's
        // own first byte in its file.
        if (!ReadAt(fd, probe, kRaw, track->fileStart + 16ull * kRaw))
            return Failure(path + ": track " + std::to_string(track->number) + " cannot be read");
        const int mode = RawSectorMode(probe);
        // The sheet's mode is inferred from payloadOffset: an offset of 16 means MODE1, and any
        // other means MODE2.
        const int said = track->payloadOffset == 16 ? 1 : 2;
        if (mode == 0)
            return Failure(path + ": track " + std::to_string(track->number) +
                           " holds no data sectors (no sync pattern where the sheet says)");
        if (mode != said)
            return Failure(path + ": track " + std::to_string(track->number) +
                           " is said to be MODE" + std::to_string(said) +
                           " but its sectors are MODE" + std::to_string(mode));
    }
    return std::unique_ptr<SectorSource>(std::move(source));
}

// .iso files and unknown extensions fall through to flat 2048-byte sectors.
Result<std::unique_ptr<SectorSource>> OpenSectors(const std::string& path) {
    const std::string e = Extension(path);
    if (e == "cue")
        return OpenCue(path);
    if (e == "toc")
        return OpenCdio(path, DRIVER_CDRDAO);
    if (e == "nrg")
        return OpenCdio(path, DRIVER_NRG);
    if (e == "bin" || e == "img")
        return OpenLoneBin(path);
    std::uint64_t bytes = 0;
    return OpenFile(path, path, bytes);
}

} // namespace

// Known extensions are enough. Otherwise it checks for the ISO 9660 standard identifier at bytes 1
// to 5 of sector 16 of a flat image (offset 32768), so only flat images are recognised by content.
bool LooksLikeDisc(const std::string& path) {
    const std::string e = Extension(path);
    if (e == "iso" || e == "cue" || e == "toc" || e == "nrg" || e == "bin" || e == "img")
        return true;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    unsigned char id[6] = {};
    const bool read = ReadAt(fd, id, 6, 16ull * kPayload);
    ::close(fd);
    return read && std::memcmp(id + 1, "CD001", 5) == 0;
}

Result<ImageIndex> ReadDisc(const std::string& path) {
    auto source = OpenSectors(path);
    if (!source)
        return source.Error();
    ImageIndex index;
    index.image = path;
    index.format = ImageFormat::Disc;
    // ReadIsoFiles may add its own lines to index.problems before the entries are copied.
    auto files = ReadIsoFiles(**source, path, index.problems);
    if (!files)
        return files.Error();
    for (IsoFile& f : *files) {
        ImageEntry e;
        e.path = std::move(f.path);
        e.bytes = f.bytes;
        e.damage = std::move(f.damage);
        // A damaged entry's reason is also listed among the image's problems. It is not probed or
        // placed, so inPlace stays false.
        if (!e.damage.empty())
            index.problems.push_back(e.damage);
        e.sector = f.sector;
        if (e.damage.empty()) {
            unsigned char first[kPayload];
            // Files shorter than 2 bytes, and first sectors that cannot be read, never count as
            // starting like a movie.
            e.startsLikeMovie = f.bytes >= 2 && (*source)->Read(f.sector, 1, first) &&
                                first[0] == 0x2e && first[1] == 0x03;
            // The length is set even when Place refuses. It is then unused, since inPlace is
            // false.
            e.inPlace = (*source)->Place(f.sector, e.file, e.region);
            e.region.length = f.bytes;
        }
        index.entries.push_back(std::move(e));
    }
    return index;
}

Result<void> CopyDiscFile(const std::string& path, const ImageEntry& entry, int fd) {
    auto source = OpenSectors(path);
    if (!source)
        return source.Error();
    // Copies 32 sectors (64 KiB) per read. Example: a 70000-byte entry takes 32 sectors (65536
    // bytes), then ceil(4464/2048) = 3 sectors, of which only 4464 bytes are written.
    constexpr std::uint32_t kBatch = 32;
    std::vector<unsigned char> buffer(std::size_t{kBatch} * kPayload);
    std::uint64_t left = entry.bytes;
    std::uint64_t sector = entry.sector;
    while (left > 0) {
        const std::uint32_t count = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(kBatch, (left + kPayload - 1) / kPayload));
        if (!(*source)->Read(sector, count, buffer.data()))
            return Failure(path + ": " + entry.path + " cannot be read");
        const std::size_t n = static_cast<std::size_t>(
            std::min<std::uint64_t>(left, std::uint64_t{count} * kPayload));
        // A short write is treated as a failure, like an error.
        if (::write(fd, buffer.data(), n) != static_cast<ssize_t>(n))
            return Failure(path + ": " + entry.path +
                           " cannot be unpacked: " + std::strerror(errno));
        left -= n;
        sector += count;
    }
    return {};
}

} // namespace orvane::images
