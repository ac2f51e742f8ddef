// Damaged and hostile images, made by patching the bytes of good ones: each
// is refused, or listed without the damaged part, with one line naming the
// image and what is wrong; nothing hangs or allocates without bound.
#include "DiscImages.h"
#include "ImageFixture.h"
#include "TempFile.h"
#include "container/TVMD.h"
#include "images/MovieSources.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// Bytes in one ISO 9660 logical sector; sector 16 holds the primary volume descriptor.
constexpr std::size_t kSector = 2048;

void Save(const fs::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// Writes v into an 8-byte both-endian field: for v = 0x01020304 the bytes become 04 03 02 01 01 02
// 03 04. b.at throws if the field runs past the buffer.
void Put32(Bytes& b, std::size_t at, std::uint32_t v) {
    // Both-endian fields: little-endian, then big-endian.
    for (int i = 0; i < 4; ++i) {
        b.at(at + static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
        b.at(at + 7 - static_cast<std::size_t>(i)) = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

// Reads only the little-endian half of a both-endian field, throwing like Put32 when it is out of
// range.
std::uint32_t Get32(const Bytes& b, std::size_t at) {
    return static_cast<std::uint32_t>(b.at(at) | b.at(at + 1) << 8 | b.at(at + 2) << 16 |
                                      b.at(at + 3) << 24);
}

// The directory record of `name` in a plain ISO image (no Joliet, no Rock
// Ridge): a record's name follows its length byte at 32.
std::size_t RecordOf(const Bytes& iso, const std::string& name) {
    // Scans byte by byte from sector 18 and takes the first place where a byte equals the name's
    // length, the name follows it, and the record length 32 bytes earlier is at least 33 plus that
    // length. For "DEEP" that is a length byte of 4 and a record of at least 37 bytes.
    for (std::size_t at = 18 * kSector; at + name.size() < iso.size(); ++at) {
        if (iso[at] == name.size() && std::memcmp(&iso[at + 1], name.data(), name.size()) == 0 &&
            at >= 32 && iso[at - 32] >= 33 + name.size())
            return at - 32;
    }
    // A name that is not found ends the test by exception instead of patching some other spot.
    throw std::runtime_error("no record named " + name);
}

// One damaged-image case: how to make it, and what FindMovies and opening the movie must then
// report.
struct Hostile {
    const char* name;
    // Damages the image made from the movie folder in `dir`; returns the file to open.
    std::function<fs::path(const fs::path& folder, const fs::path& dir)> make;
    std::string reason;   // in the failure, or in a problem of the listing
    std::size_t movies;   // still listed (when the image as a whole is read)
    bool refused = false; // FindMovies fails as a whole
};

// Lets gtest print a case by its name in failure output.
void PrintTo(const Hostile& h, std::ostream* os) {
    *os << h.name;
}

// Without Joliet or Rock Ridge, records carry plain ISO names such as INTRO.VMD;1, the form
// RecordOf searches for.
fs::path PlainIso(const fs::path& folder, const fs::path& dir) {
    DiscLayout l;
    l.joliet = false;
    l.rockRidge = false;
    return MakeDisc(folder, dir, "GAME", l);
}

// Builds the plain image, applies patch to its bytes in memory and writes them back over the same
// file, whose path is returned.
fs::path PatchedIso(const fs::path& folder, const fs::path& dir,
                    const std::function<void(Bytes&)>& patch) {
    const fs::path iso = PlainIso(folder, dir);
    Bytes bytes = ReadWholeFile(iso.string());
    patch(bytes);
    Save(iso, bytes);
    return iso;
}

// A raw Mode 1 disc with one audio track after the data track; the cases below edit GAME.bin or
// the returned cue sheet.
fs::path RawDisc(const fs::path& folder, const fs::path& dir) {
    DiscLayout l;
    l.kind = DiscKind::Mode1Raw;
    l.audioTracksAfter = 1;
    return MakeDisc(folder, dir, "GAME", l);
}

// Replaces the first occurrence of from in a text file; the cases use it to change a cue sheet's
// track mode.
void Replace(const fs::path& file, const std::string& from, const std::string& to) {
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    text.replace(text.find(from), from.size(), to);
    std::ofstream(file, std::ios::trunc) << text;
}

// The root directory record sits at offset 156 of the primary volume descriptor, and its extent
// sector is 2 bytes into that record.
std::uint32_t RootExtent(const Bytes& iso) {
    return Get32(iso, 16 * kSector + 156 + 2);
}

const Hostile kHostile[] = {
    {"DirectoryLoop",
     [](const fs::path& f, const fs::path& d) {
         // Points DEEP's extent at the root directory, so descending into DEEP re-enters a folder
         // above it.
         return PatchedIso(f, d,
                           [](Bytes& b) { Put32(b, RecordOf(b, "DEEP") + 2, RootExtent(b)); });
     },
     "GAME.iso: the folder /MOVIES/DEEP loops back to a folder above it", 1},
    {"FileExtentPastTheEnd",
     [](const fs::path& f, const fs::path& d) {
         // Offset 2 of a record is its extent sector; this one lies far beyond the image.
         return PatchedIso(f, d,
                           [](Bytes& b) { Put32(b, RecordOf(b, "INTRO.VMD;1") + 2, 0xFFFFF0); });
     },
     "GAME.iso: /MOVIES/INTRO.VMD lies past the end of the image", 1},
    {"FileLongerThanTheImage",
     [](const fs::path& f, const fs::path& d) {
         // Offset 10 is the data length; a length near 4 GiB overruns the image even from a valid
         // start.
         return PatchedIso(f, d,
                           [](Bytes& b) { Put32(b, RecordOf(b, "INTRO.VMD;1") + 10, 0xFFFFFF00); });
     },
     "GAME.iso: /MOVIES/INTRO.VMD lies past the end of the image", 1},
    {"HugeDirectory",
     [](const fs::path& f, const fs::path& d) {
         return PatchedIso(f, d, [](Bytes& b) { Put32(b, RecordOf(b, "DEEP") + 10, 0xFFFFF800); });
     },
     "GAME.iso: the folder /MOVIES/DEEP lies past the end of the image", 1},
    {"DirectoryTooLargeToRead",
     [](const fs::path& f, const fs::path& d) {
         return PatchedIso(f, d, [](Bytes& b) {
             // In the image, but more than any directory is read for.
             const std::uint32_t bytes = 17u << 20;
             Put32(b, RecordOf(b, "DEEP") + 10, bytes);
             // Grows the image by the same amount, so the directory fits inside it and only its
             // size is at fault, not its position.
             b.resize(b.size() + bytes, 0);
         });
     },
     "GAME.iso: the folder /MOVIES/DEEP is too large to read (17825792 bytes)", 1},
    {"DamagedRecord",
     [](const fs::path& f, const fs::path& d) {
         // Sets DEEP's name-length byte to 200. The expected outcome is a problem naming /MOVIES
         // and no movie listed.
         return PatchedIso(f, d, [](Bytes& b) { b[RecordOf(b, "DEEP") + 32] = 200; });
     },
     "GAME.iso: a damaged entry in the folder /MOVIES", 0},
    {"NoFileSystem",
     [](const fs::path& f, const fs::path& d) {
         // Zeroing sector 16 removes the primary volume descriptor, so the whole image is refused.
         return PatchedIso(f, d,
                           [](Bytes& b) { std::fill_n(b.begin() + 16 * kSector, kSector, 0); });
     },
     "GAME.iso: no ISO 9660 file system inside", 0, true},
    {"CueBinMissing",
     [](const fs::path& f, const fs::path& d) {
         const fs::path cue = RawDisc(f, d);
         fs::remove(d / "GAME.bin");
         return cue;
     },
     "GAME.cue: track 1's file GAME.bin is missing", 0, true},
    {"CueBinWrongSize",
     [](const fs::path& f, const fs::path& d) {
         const fs::path cue = RawDisc(f, d);
         // Cuts 100 bytes off the bin. Only the reason's start, up to the parenthesis, is matched.
         fs::resize_file(d / "GAME.bin", fs::file_size(d / "GAME.bin") - 100);
         return cue;
     },
     "GAME.cue: track 1's file GAME.bin (", 0, true},
    {"CueModeNotTheSectors",
     [](const fs::path& f, const fs::path& d) {
         const fs::path cue = RawDisc(f, d);
         // Claims MODE2 while the sectors stay Mode 1, so the mismatch must be caught from the
         // sector contents.
         Replace(cue, "MODE1/2352", "MODE2/2352");
         return cue;
     },
     "GAME.cue: track 1 is said to be MODE2 but its sectors are MODE1", 0, true},
    {"CueNoSyncPattern",
     [](const fs::path& f, const fs::path& d) {
         const fs::path cue = RawDisc(f, d);
         Bytes bin = ReadWholeFile((d / "GAME.bin").string());
         // Clears the 12-byte sync pattern at the start of raw sector 16.
         std::fill_n(bin.begin() + static_cast<std::ptrdiff_t>(RawSectorOffset(16)), 12, 0);
         Save(d / "GAME.bin", bin);
         return cue;
     },
     "GAME.cue: track 1 holds no data sectors", 0, true},
    {"CueAllAudio",
     [](const fs::path& f, const fs::path& d) {
         const fs::path cue = RawDisc(f, d);
         // Marks the data track AUDIO; with the audio track after it, every track is then audio.
         Replace(cue, "MODE1/2352", "AUDIO");
         return cue;
     },
     "GAME.cue: no data track (every track is audio)", 0, true},
    {"ArchiveCutShort",
     [](const fs::path& f, const fs::path& d) {
         const fs::path zip = d / "GAME.zip";
         WriteArchive(f, zip, ArchiveKind::ZipDeflated);
         // Keeps only the first half of the zip. Only the reason's prefix is checked, and one
         // movie must still be listed.
         fs::resize_file(zip, fs::file_size(zip) / 2);
         return zip;
     },
     "GAME.zip: ", 1},
    {"ArchiveOfMillionsOfEntries",
     [](const fs::path& f, const fs::path& d) {
         // The movie, then more empty entries than any archive is read for.
         const fs::path tar = d / "GAME.tar.gz";
         archive* a = archive_write_new();
         archive_write_set_format_pax_restricted(a);
         archive_write_add_filter_gzip(a);
         archive_write_open_filename(a, tar.c_str());
         const Bytes movie = ReadWholeFile((f / "MOVIES" / "INTRO.VMD").string());
         // i runs from 0 to 100001: the movie first, then 100001 empty entries named E, 100002 in
         // all, past the 100000 the reader takes.
         for (int i = 0; i <= 100001; ++i) {
             archive_entry* e = archive_entry_new();
             archive_entry_set_pathname(e, i == 0 ? "MOVIES/INTRO.VMD" : "E");
             archive_entry_set_size(e, i == 0 ? static_cast<la_int64_t>(movie.size()) : 0);
             archive_entry_set_filetype(e, AE_IFREG);
             archive_entry_set_perm(e, 0644);
             archive_write_header(a, e);
             if (i == 0)
                 archive_write_data(a, movie.data(), movie.size());
             archive_entry_free(e);
         }
         archive_write_close(a);
         archive_write_free(a);
         return tar;
     },
     "GAME.tar.gz: more than 100000 entries; the rest are not read", 1},
};

class HostileImages : public ::testing::TestWithParam<Hostile> {};

TEST_P(HostileImages, AreRefusedWithOneLineNamingTheImage) {
    const Hostile& h = GetParam();
    ImageWorkspace work;
    const MovieFolder folder = WriteMovieFolder(work.dir() / "files");
    fs::create_directories(work.dir() / "disc");
    const fs::path image = h.make(folder.root, work.dir() / "disc");
    const auto found = images::FindMovies(image.string());
    std::string said;
    // Refused cases must fail as a whole with the reason in the error. The others must list
    // h.movies movies with the reason among the problems, which are joined one per line.
    if (h.refused) {
        ASSERT_FALSE(found) << "listed " << found->movies.size() << " movies";
        said = found.Error().Message();
    } else {
        ASSERT_TRUE(found) << found.Error().Message();
        EXPECT_EQ(found->movies.size(), h.movies);
        for (const std::string& p : found->problems)
            said += p + "\n";
    }
    // Every message must name the image by its full path inside the disc folder, followed by the
    // reason.
    const std::string where = (work.dir() / "disc").string() + "/";
    EXPECT_NE(said.find(where + h.reason), std::string::npos) << said;
    // Opening the movie says the same, on one line.
    images::InstallImageReader();
    TVMD movie(image.string() + ":/MOVIES/INTRO.VMD");
    // Opening INTRO must fail, on one line, when nothing was listed or INTRO itself is damaged.
    // The exact reason is required only when the image was refused or the reason names INTRO.
    if (h.movies == 0 || h.reason.find("INTRO") != std::string::npos) {
        EXPECT_FALSE(movie.LoadHeader());
        EXPECT_EQ(movie.LoadError().find('\n'), std::string::npos);
        if (h.refused || h.reason.find("INTRO") != std::string::npos) {
            EXPECT_NE(movie.LoadError().find(where + h.reason), std::string::npos)
                << movie.LoadError();
        }
    }
}

// Each case runs as its own test, named from Hostile::name.
INSTANTIATE_TEST_SUITE_P(Images, HostileImages, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HostileNames, ControlCharactersAreShownEscapedAndOpenedExactly) {
    ImageWorkspace work;
    const MovieFolder folder = WriteMovieFolder(work.dir() / "files");
    // The new name holds an escape sequence and a newline, which a listing must not print raw.
    fs::rename(folder.root / "MOVIES" / "INTRO.VMD", folder.root / "MOVIES" / "IN\x1b[2JTRO\n.VMD");
    const fs::path iso = MakeDisc(folder.root, work.dir(), "GAME");
    const auto found = images::FindMovies(iso.string());
    ASSERT_TRUE(found) << found.Error().Message();
    ASSERT_EQ(found->movies.size(), 2u);
    const images::FoundMovie& m = found->movies[1];
    // The shown path escapes control characters as \x1b and \n, while name keeps the raw bytes so
    // the file still opens.
    EXPECT_EQ(m.shownPath, "MOVIES/IN\\x1b[2JTRO\\n.VMD");
    EXPECT_EQ(m.name, iso.string() + ":/MOVIES/IN\x1b[2JTRO\n.VMD");
    images::InstallImageReader();
    // Reading by the raw name yields INTRO's original bytes.
    EXPECT_EQ(ReadThroughMovieFile(m.name), folder.intro);
}

TEST(HostileNames, TreesDeeperThanTheCapAreCut) {
    ImageWorkspace work;
    const MovieFolder folder = WriteMovieFolder(work.dir() / "files");
    fs::path deep = folder.root;
    // 70 nested D folders, deeper than the 64 levels the reader descends.
    for (int i = 0; i < 70; ++i)
        deep /= "D";
    fs::create_directories(deep);
    fs::copy_file(folder.root / "MOVIES" / "INTRO.VMD", deep / "LOST.VMD");
    const fs::path iso = MakeDisc(folder.root, work.dir(), "GAME");
    const auto found = images::FindMovies(iso.string());
    ASSERT_TRUE(found) << found.Error().Message();
    // The folder's two movies stay listed; LOST.VMD, below the cap, is dropped with a single
    // problem.
    EXPECT_EQ(found->movies.size(), 2u);
    ASSERT_EQ(found->problems.size(), 1u);
    EXPECT_NE(found->problems[0].find(iso.string() + ": folders nested deeper than 64"),
              std::string::npos)
        << found->problems[0];
}

} // namespace
} // namespace orvane::testing
