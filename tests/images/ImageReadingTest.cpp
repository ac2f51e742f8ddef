// Movies inside disc images and archives: found by content, decoded exactly
// as the same movie loose, read in place or unpacked without a trace.
#include "DecodedMovie.h"
#include "DiscImages.h"
#include "ImageFixture.h"
#include "container/MovieFile.h"
#include "container/TVMD.h"
#include "images/MovieSources.h"
#include "seek/RandomAccess.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;
using images::FindMovies;
using images::FoundMovie;

// Registered as a gtest global environment, so SetUp runs once before any test in this binary and
// the image reader is in place for every test below.
class Environment : public ::testing::Environment {
    void SetUp() override { images::InstallImageReader(); }
};
// The pointer is kept only so the registration runs during static initialisation; gtest owns the
// environment from here on.
const auto* const installed = ::testing::AddGlobalTestEnvironment(new Environment);

// Compares part by part, so a failure names which part of the decoding differs rather than
// reporting one unequal whole.
void ExpectSameDecoding(const DecodedMovie& inside, const DecodedMovie& loose) {
    EXPECT_EQ(inside.frames, loose.frames);
    EXPECT_EQ(inside.palettes, loose.palettes);
    // Asserted before the loop because the loop indexes inside.handovers with loose's indices and
    // would run past its end if inside held fewer slots.
    ASSERT_EQ(inside.handovers.size(), loose.handovers.size());
    for (std::size_t i = 0; i < loose.handovers.size(); ++i)
        EXPECT_EQ(inside.handovers[i].bytes, loose.handovers[i].bytes) << "slot " << i;
    EXPECT_EQ(inside.ring, loose.ring);
}

// The picture after seeking to a few frames, backwards and forwards.
std::vector<Bytes> SeekPictures(const std::string& name) {
    TVMD movie(name);
    // The header must load before GetFrameCount means anything; the thrown error reaches gtest,
    // which reports it as a failure carrying the load reason.
    if (!movie.LoadHeader())
        throw std::runtime_error(name + ": " + movie.LoadError());
    std::vector<Bytes> pictures;
    const std::int32_t last = movie.GetFrameCount() - 1;
    // Goes from the end back to the start, forward to the middle, back to a third, then to the end
    // again: for 12 frames, last is 11 and the order is 11, 0, 5, 3, 11.
    for (const std::int32_t frame : {last, 0, last / 2, last / 3, last}) {
        if (!SeekTo(movie, nullptr, frame, DecodeListener{}))
            throw std::runtime_error(name + ": cannot seek to " + std::to_string(frame));
        const PictureView p = movie.Picture();
        // The pixels are copied into a new Bytes, so each entry keeps its own frame's picture
        // after later seeks.
        pictures.emplace_back(p.pixels.begin(), p.pixels.end());
    }
    return pictures;
}

// What every image must give: the two movies, by content, under their exact
// names, each read and decoded exactly as loose.
void ExpectMoviesInside(const std::string& image, const MovieFolder& folder) {
    const auto found = FindMovies(image);
    // An assertion, so a failed search stops here before `found` is dereferenced below.
    ASSERT_TRUE(found) << found.Error().Message();
    ASSERT_EQ(found->movies.size(), 2u);
    // gtest evaluates the streamed message only on failure, which is exactly when `problems` is
    // non-empty and front() has an element.
    EXPECT_TRUE(found->problems.empty()) << found->problems.front();
    // The deeper END.DAT is listed before INTRO.VMD, so the test depends on FindMovies' order.
    const FoundMovie& end = found->movies[0];
    const FoundMovie& intro = found->movies[1];
    EXPECT_EQ(end.name, image + ":/MOVIES/DEEP/END.DAT");
    EXPECT_EQ(end.shownPath, "MOVIES/DEEP/END.DAT");
    // The entry's size must equal the loose file's size.
    EXPECT_EQ(end.bytes, folder.end.size());
    EXPECT_EQ(intro.name, image + ":/MOVIES/INTRO.VMD");
    EXPECT_EQ(intro.shownPath, "MOVIES/INTRO.VMD");
    // The image name itself classifies as an Image, and a name reaching inside it classifies as a
    // Movie.
    EXPECT_EQ(images::KindOfSource(image), images::SourceKind::Image);
    EXPECT_EQ(images::KindOfSource(intro.name), images::SourceKind::Movie);

    // Raw bytes come first, then full decoding and seeking, each compared with the same movie read
    // loose from folder.root.
    EXPECT_EQ(ReadThroughMovieFile(intro.name), folder.intro);
    EXPECT_EQ(ReadThroughMovieFile(end.name), folder.end);
    const std::string loose = (folder.root / "MOVIES" / "INTRO.VMD").string();
    ExpectSameDecoding(DecodeMovieNamed(intro.name), DecodeMovieNamed(loose));
    EXPECT_EQ(SeekPictures(intro.name), SeekPictures(loose));
}

// The files the process has open, as /proc/self/fd shows them.
std::vector<std::string> OpenFiles() {
    std::vector<std::string> files;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        // Each /proc/self/fd entry is a symlink to what the descriptor refers to. The error_code
        // overload skips a descriptor that closes between listing and reading instead of throwing.
        const fs::path target = fs::read_symlink(fd.path(), ec);
        if (!ec)
            files.push_back(target.string());
    }
    return files;
}

// Where the movie file reads `name` from while it is open: `file` itself
// (read in place), or an unnamed file in the temporary folder.
void ExpectReadFrom(const std::string& name, const fs::path& file, const fs::path& temp) {
    const std::vector<std::string> before = OpenFiles();
    MovieFile movie;
    ASSERT_TRUE(movie.Open(name)) << movie.OpenError();
    std::vector<std::string> opened = OpenFiles();
    // Each earlier file removes just one matching entry, so a file open twice before and three
    // times after still leaves one entry.
    for (const std::string& b : before)
        if (auto it = std::find(opened.begin(), opened.end(), b); it != opened.end())
            opened.erase(it);
    // Exactly one new descriptor is expected: the file the movie reads from.
    ASSERT_EQ(opened.size(), 1u);
    if (file.empty())
        EXPECT_EQ(opened[0].rfind(fs::canonical(temp).string() + "/", 0), 0u) << opened[0];
    else
        EXPECT_EQ(opened[0], fs::canonical(file).string());
}

struct DiscCase {
    const char* name;
    DiscLayout layout;
};

// Each DiscCase's name becomes the suffix of the instantiated test's name.
class DiscLayouts : public ::testing::TestWithParam<DiscCase> {};

TEST_P(DiscLayouts, FindAndPlayTheMoviesInside) {
    ImageWorkspace work;
    const MovieFolder folder = WriteMovieFolder(work.dir() / "files");
    const fs::path disc = MakeDisc(folder.root, work.dir() / "disc", "GAME", GetParam().layout);
    ExpectMoviesInside(disc.string(), folder);
    // Reading the image must leave nothing in the temporary folder.
    EXPECT_TRUE(fs::is_empty(work.temp()));
    // In place: in the .iso, or in the data track's .bin.
    fs::path holder = disc;
    // For a cue sheet the data sits in a .bin. With one file per track, the data track's number
    // follows the audio tracks before it: Mode2AudioBeforeBinPerTrack has 1 audio track before, so
    // the holder is "GAME-02.bin".
    if (disc.extension() == ".cue") {
        const DiscLayout& l = GetParam().layout;
        char bin[32];
        std::snprintf(bin, sizeof bin, "GAME-%02d.bin", l.audioTracksBefore + 1);
        holder = disc.parent_path() / (l.filePerTrack ? bin : "GAME.bin");
    }
    ExpectReadFrom(disc.string() + ":/MOVIES/INTRO.VMD", holder, work.temp());
}

TEST(DiscSheets, ATocSheetIsReadThroughLibcdio) {
    ImageWorkspace work;
    const MovieFolder folder = WriteMovieFolder(work.dir() / "files");
    DiscLayout layout;
    layout.kind = DiscKind::Mode1Raw;
    // MakeDisc writes GAME.bin into work.dir(), and the test then writes its own .toc sheet
    // pointing at that file.
    MakeDisc(folder.root, work.dir(), "GAME", layout);
    const fs::path toc = work.dir() / "GAME.toc";
    // libcdio takes a sheet's file names from the working folder: the whole path.
    std::ofstream(toc) << "CD_ROM\n\nTRACK MODE1_RAW\nDATAFILE \""
                       << (work.dir() / "GAME.bin").string() << "\"\n";
    ExpectMoviesInside(toc.string(), folder);
    // libcdio gives no file offsets: the movie is copied out, leaving no name.
    EXPECT_TRUE(fs::is_empty(work.temp()));
    // The empty path selects ExpectReadFrom's unpacked-copy branch.
    ExpectReadFrom(toc.string() + ":/MOVIES/INTRO.VMD", {}, work.temp());
}

// Joliet and Rock Ridge default to on, so most cases below name only the track layout.
DiscLayout Layout(DiscKind kind, int before, int after, bool perTrack, bool joliet = true,
                  bool rockRidge = true) {
    DiscLayout l;
    l.kind = kind;
    l.audioTracksBefore = before;
    l.audioTracksAfter = after;
    l.filePerTrack = perTrack;
    l.joliet = joliet;
    l.rockRidge = rockRidge;
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Images, DiscLayouts,
    ::testing::Values(DiscCase{"IsoJolietRockRidge", Layout(DiscKind::Iso, 0, 0, false)},
                      DiscCase{"IsoJolietOnly", Layout(DiscKind::Iso, 0, 0, false, true, false)},
                      DiscCase{"IsoPlainNames", Layout(DiscKind::Iso, 0, 0, false, false, false)},
                      DiscCase{"Mode1", Layout(DiscKind::Mode1Raw, 0, 0, false)},
                      DiscCase{"Mode2", Layout(DiscKind::Mode2Raw, 0, 0, false)},
                      DiscCase{"Mode1AudioAfter", Layout(DiscKind::Mode1Raw, 0, 2, false)},
                      DiscCase{"Mode1AudioAround", Layout(DiscKind::Mode1Raw, 2, 1, false)},
                      DiscCase{"Mode2AudioBeforeBinPerTrack",
                               Layout(DiscKind::Mode2Raw, 1, 1, true)},
                      DiscCase{"Mode1BinPerTrack", Layout(DiscKind::Mode1Raw, 0, 1, true)}),
    [](const auto& info) { return std::string(info.param.name); });

// The count includes "." and ".." and the DIR's own descriptor, but that overhead is the same in
// both counts, so only the difference matters.
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    DIR* d = ::opendir("/proc/self/fd");
    while (d != nullptr && ::readdir(d) != nullptr)
        ++n;
    if (d != nullptr)
        ::closedir(d);
    return n;
}

class Archives : public ::testing::TestWithParam<ArchiveKind> {};

TEST_P(Archives, FindAndPlayTheMoviesInsideLeavingNothingBehind) {
    ImageWorkspace work;
    const MovieFolder folder = WriteMovieFolder(work.dir() / "files");
    const fs::path archive = work.dir() / (std::string("GAME") + ArchiveExtension(GetParam()));
    WriteArchive(folder.root, archive, GetParam());
    // Taken after the archive is written, so only descriptors opened while reading it are counted.
    const std::size_t descriptorsBefore = OpenDescriptors();
    ExpectMoviesInside(archive.string(), folder);
    // Unpacked entries are unnamed files: the temporary folder stays empty,
    // and at most the few kept for reopening stay open.
    EXPECT_TRUE(fs::is_empty(work.temp()));
    EXPECT_LE(OpenDescriptors(), descriptorsBefore + 4);
    // Stored entries are read in place; compressed ones from their unpacked copy.
    const bool stored = GetParam() == ArchiveKind::ZipStored || GetParam() == ArchiveKind::Tar;
    ExpectReadFrom(archive.string() + ":/MOVIES/INTRO.VMD", stored ? archive : fs::path(),
                   work.temp());
}

INSTANTIATE_TEST_SUITE_P(Images, Archives,
                         ::testing::Values(ArchiveKind::ZipStored, ArchiveKind::ZipDeflated,
                                           ArchiveKind::SevenZip, ArchiveKind::TarGz,
                                           ArchiveKind::Tar),
                         [](const auto& info) {
                             // Gives each parameter a readable test name; the return after the
                             // switch covers a value the cases do not list.
                             switch (info.param) {
                             case ArchiveKind::ZipStored:
                                 return "ZipStored";
                             case ArchiveKind::ZipDeflated:
                                 return "ZipDeflated";
                             case ArchiveKind::SevenZip:
                                 return "SevenZip";
                             case ArchiveKind::TarGz:
                                 return "TarGz";
                             case ArchiveKind::Tar:
                                 return "Tar";
                             }
                             return "";
                         });

TEST(MovieNames, AFileWithAColonInItsNameIsThatFile) {
    ImageWorkspace work;
    const MovieFolder folder = WriteMovieFolder(work.dir() / "files");
    const fs::path disc = MakeDisc(folder.root, work.dir(), "GAME");
    // "GAME.iso:" is also a folder holding another movie at the same path.
    const fs::path colon = work.dir() / "GAME.iso:";
    fs::create_directories(colon / "MOVIES");
    // END.DAT's content is copied under the name INTRO.VMD, so reading folder.end back proves the
    // loose file was read and not the disc entry.
    fs::copy_file(folder.root / "MOVIES" / "DEEP" / "END.DAT", colon / "MOVIES" / "INTRO.VMD");
    const std::string name = disc.string() + ":/MOVIES/INTRO.VMD";
    const auto split = images::SplitMovieName(name);
    EXPECT_EQ(split.image, name);
    EXPECT_TRUE(split.inner.empty());
    EXPECT_EQ(ReadThroughMovieFile(name), folder.end);

    // No such folder shadows this path, so the name splits at the colon into image and inner path.
    const std::string other = disc.string() + ":/MOVIES/DEEP/END.DAT";
    EXPECT_EQ(images::SplitMovieName(other).image, disc.string());
    EXPECT_EQ(images::SplitMovieName(other).inner, "/MOVIES/DEEP/END.DAT");
    // An image that does not exist gives no inner path.
    EXPECT_EQ(images::SplitMovieName("no-such.iso:/A.VMD").inner, "");
}

TEST(MovieNames, ReasonsNameTheImageAndWhatIsMissing) {
    ImageWorkspace work;
    const MovieFolder folder = WriteMovieFolder(work.dir() / "files");
    const std::string iso = MakeDisc(folder.root, work.dir(), "GAME").string();
    const fs::path text = work.dir() / "NOTES.TXT";
    std::ofstream(text) << "plain text\n";
    // Reasons are matched as substrings, so each longer error message only has to contain its
    // reason; the third case expects no image name.
    const struct {
        std::string name;
        std::string reason;
    } cases[] = {
        {iso + ":/MOVIES/NONE.VMD", iso + ": no /MOVIES/NONE.VMD inside"},
        {iso + ":/MOVIES", iso + ": no /MOVIES inside"},
        {iso + ":/FAKE.VMD", "not a VMD movie"},
        {text.string() + ":/A.VMD", text.string() + ": not a disc image or an archive"},
    };
    for (const auto& c : cases) {
        TVMD movie(c.name);
        EXPECT_FALSE(movie.LoadHeader());
        EXPECT_NE(movie.LoadError().find(c.reason), std::string::npos)
            << c.name << " gave: " << movie.LoadError();
    }
}

// Four threads read the same compressed 7z entry at once. Each writes only its own slot of `read`,
// and `name` outlives the threads because all are joined before the checks.
TEST(MovieNames, SeveralThreadsOpenOneMovieInsideAtOnce) {
    ImageWorkspace work;
    const MovieFolder folder = WriteMovieFolder(work.dir() / "files");
    const fs::path archive = work.dir() / "GAME.7z";
    WriteArchive(folder.root, archive, ArchiveKind::SevenZip);
    const std::string name = archive.string() + ":/MOVIES/INTRO.VMD";
    std::vector<Bytes> read(4);
    std::vector<std::thread> threads;
    for (Bytes& r : read)
        threads.emplace_back([&r, &name] { r = ReadThroughMovieFile(name); });
    for (std::thread& t : threads)
        t.join();
    for (const Bytes& r : read)
        EXPECT_EQ(r, folder.intro);
}

} // namespace
} // namespace orvane::testing
