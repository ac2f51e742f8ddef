// orvane-thumbnail run as a file manager runs it: the Exec line of the
// installed .thumbnailer entry with its size, input and output filled in.
#include "ExportMovies.h"
#include "ExportRun.h"
#include "MovieBuilder.h"
#include "TempFile.h"
#include "TestPalettes.h"
#include "VideoEncoder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

std::map<std::string, std::string> ThumbnailerEntry() {
    std::ifstream in(ORVANE_THUMBNAILER_FILE);
    std::map<std::string, std::string> keys;
    std::string line;
    while (std::getline(in, line))
        if (const auto eq = line.find('='); eq != std::string::npos)
            keys[line.substr(0, eq)] = line.substr(eq + 1);
    return keys;
}

// The Exec line with %s, %i, %o (and %u, %%) filled in, run with the built
// program first on the PATH, as the desktop finds the installed one.
RunResult RunThumbnailer(int size, const std::string& input, const std::string& output,
                         const std::string& options = "") {
    const std::string exec = ThumbnailerEntry()["Exec"] + options;
    std::string command;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        if (exec[i] != '%' || i + 1 == exec.size()) {
            command += exec[i];
            continue;
        }
        switch (exec[++i]) {
        case 's':
            command += std::to_string(size);
            break;
        case 'i':
            command += "'" + input + "'";
            break;
        case 'u':
            command += "'file://" + input + "'";
            break;
        case 'o':
            command += "'" + output + "'";
            break;
        default:
            command += exec[i];
        }
    }
    const std::string dir = fs::path(ORVANE_THUMBNAIL_BIN).parent_path().string();
    // A FIFO opened for writing would wait for a reader: bounded, should that
    // ever happen again.
    return RunCommand("PATH='" + dir + "':\"$PATH\" timeout 60 " + command);
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// `frames` 320 x 200 raw frames of noise that all point at the first one's picture:
// a small file that takes long to decode up to its frame a third in.
Bytes SharedPictureMovie(std::size_t frames) {
    Picture p(320, 200);
    std::uint32_t noise = 1; // a picture PNG cannot pack much
    for (std::uint8_t& pixel : p.pixels) {
        noise = noise * 1103515245u + 12345u;
        pixel = static_cast<std::uint8_t>(noise >> 16);
    }
    const Bytes data = EncodeVideo(VideoMethod::Raw, p, Rect::Whole(p));
    MovieBuilder b;
    b.SetSize(320, 200).SetPalette(RampPalette());
    b.AddFrame({VideoPart(Rect::Whole(p), data)});
    for (std::size_t f = 1; f < frames; ++f)
        b.AddFrame({VideoPart(Rect::Whole(p), {0x00})});
    const MovieLayout layout = b.BuildWithLayout().layout;
    for (std::size_t f = 1; f < frames; ++f) {
        b.SetFramePosition(f, layout.framePositions[0]);
        b.PatchPartU32(f, 0, vmd::kPartSize, static_cast<std::uint32_t>(data.size()));
    }
    return b.Build();
}

TEST(Thumbnailer, EntryNamesTheProgramAndTheMovieType) {
    auto entry = ThumbnailerEntry();
    EXPECT_EQ(entry["TryExec"], "orvane-thumbnail");
    EXPECT_NE(entry["MimeType"].find("video/x-sierra-vmd;"), std::string::npos);
    std::ifstream mime(ORVANE_MIME_FILE);
    const std::string types((std::istreambuf_iterator<char>(mime)), {});
    EXPECT_NE(types.find("type=\"video/x-sierra-vmd\""), std::string::npos)
        << "the package registers the type the thumbnailer names";
}

TEST(Thumbnailer, FrameAThirdInEnlargedSharplyAt4To3OrShrunkToFit) {
    TempFile movie(EveryMethodMovie());
    const RunResult video = RunExporter("--video - " + movie.path());
    ASSERT_EQ(video.exitCode, 0) << video.err;
    // 7 frames: frame 2 is a third of the way in.
    const Rgb frame = FrameOf(video.out, kEveryMethodWidth * kEveryMethodHeight * 3, 7 / 3);
    struct Case {
        int size;
        int width, height;
    };
    // 12 x 6 at 4:3 is 12 x 7.2: the largest whole zoom within the size,
    // or 1x shrunk so that the longer side is the size.
    const Case cases[] = {{128, 120, 72}, {256, 252, 151}, {12, 12, 7}, {8, 8, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string out = (movie.dir() / "thumb.png").string();
        const RunResult r = RunThumbnailer(c.size, movie.path(), out);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const DecodedPng png = ReadPng(out);
        ASSERT_EQ(png.width, c.width);
        ASSERT_EQ(png.height, c.height);
        if (c.width % kEveryMethodWidth != 0)
            continue; // shrunk: smooth, not exact
        const int zoom = c.width / static_cast<int>(kEveryMethodWidth);
        for (int y = 0; y < c.height; ++y) {
            const int sy = static_cast<int>((y + 0.5) * kEveryMethodHeight / c.height);
            for (int x = 0; x < c.width; ++x) {
                const std::size_t at = (static_cast<std::size_t>(y) * c.width + x) * 3;
                const std::size_t from =
                    (static_cast<std::size_t>(sy) * kEveryMethodWidth + x / zoom) * 3;
                ASSERT_EQ(png.rgb[at], frame[from]) << x << "," << y;
                ASSERT_EQ(png.rgb[at + 2], frame[from + 2]) << x << "," << y;
            }
        }
    }
}

TEST(Thumbnailer, FailureWritesNothingAndExitsNonZero) {
    TempFile junk(std::vector<std::uint8_t>(100, 7), "junk.vmd");
    TempFile movie(EveryMethodMovie());
    struct Case {
        std::string input, output;
    };
    const Case cases[] = {
        {junk.path(), (junk.dir() / "t.png").string()}, // not a movie
        {(junk.dir() / "absent.vmd").string(), (junk.dir() / "t.png").string()},
        {movie.path(), (movie.dir() / "no-such-folder" / "t.png").string()},
    };
    for (const Case& c : cases) {
        const RunResult r = RunThumbnailer(128, c.input, c.output);
        EXPECT_NE(r.exitCode, 0) << c.input;
        EXPECT_NE(r.err.find("orvane-thumbnail: "), std::string::npos) << r.err;
        EXPECT_FALSE(fs::exists(c.output)) << c.input;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(junk.dir()), fs::directory_iterator()), 1)
        << "a temporary file was left behind";
}

// The movie itself, a link to it, or anything but a regular file as the
// output: refused before any work, in one line, and nothing is touched.
TEST(Thumbnailer, RefusesToWriteOverTheMovieOrIntoAnythingButARegularFile) {
    TempFile movie(EveryMethodMovie());
    const fs::path dir = movie.dir();
    const std::string m = movie.path();
    const Bytes before = ReadWholeFile(m);
    fs::create_symlink(m, dir / "link.png");
    ASSERT_EQ(::mkfifo((dir / "fifo.png").c_str(), 0600), 0);
    fs::create_directory(dir / "folder.png");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const std::string sockPath = (dir / "socket.png").string();
    ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
    sockPath.copy(addr.sun_path, sockPath.size());
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0);
    const std::set<std::string> names = Names(dir);
    const struct {
        std::string output, line;
    } cases[] = {
        {m, m + ": is an input too; it would be overwritten"},
        {(dir / "link.png").string(), (dir / "link.png").string() +
                                          ": is the same file as the input " + m +
                                          "; it would be overwritten"},
        {(dir / "fifo.png").string(),
         (dir / "fifo.png").string() + ": cannot be written: not a regular file"},
        {(dir / "folder.png").string(),
         (dir / "folder.png").string() + ": cannot be written: not a regular file"},
        {sockPath, sockPath + ": cannot be written: not a regular file"},
        {"/dev/null", "/dev/null: cannot be written: not a regular file"},
        {"-", "-: cannot be written: not a regular file"},
    };
    for (const auto& c : cases) {
        const RunResult r = RunThumbnailer(128, m, c.output);
        EXPECT_EQ(r.exitCode, 1) << c.output;
        EXPECT_EQ(r.err, "orvane-thumbnail: " + c.line + "\n");
        EXPECT_EQ(r.out, "") << c.output;
        EXPECT_EQ(ReadWholeFile(m), before) << c.output;
        EXPECT_EQ(Names(dir), names) << c.output;
    }
    ::close(sock);
    EXPECT_TRUE(fs::is_fifo(dir / "fifo.png"));
    EXPECT_TRUE(fs::is_symlink(dir / "link.png"));
}

// A thumbnail service that makes the output itself and reads the result
// through the descriptor it holds (tumbler) sees the thumbnail: an existing
// file is written in place, whatever it held before; a new one (GNOME's way)
// appears by its name. A movie that gives no picture leaves the file as it was.
TEST(Thumbnailer, AnExistingFileIsWrittenInPlaceAndANewOneByItsName) {
    TempFile movie(EveryMethodMovie());
    const fs::path dir = movie.dir();
    for (const std::size_t held : {std::size_t{0}, std::size_t{100000}}) {
        SCOPED_TRACE(held);
        const std::string out = (dir / "held.png").string();
        WriteBytes(out, Bytes(held, 0x55));
        const int fd = ::open(out.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        const RunResult r = RunThumbnailer(128, movie.path(), out);
        ASSERT_EQ(r.exitCode, 0) << r.err;
        const DecodedPng png = ReadPng("/proc/self/fd/" + std::to_string(fd));
        EXPECT_EQ(png.width, 120);
        EXPECT_EQ(png.height, 72);
        EXPECT_FALSE(png.rgb.empty());
        struct stat st {};
        ASSERT_EQ(::fstat(fd, &st), 0);
        EXPECT_LT(st.st_size, 20000) << "what the file held before is gone";
        ::close(fd);
        fs::remove(out);
    }
    const std::string fresh = (dir / "fresh.png").string();
    const RunResult r = RunThumbnailer(128, movie.path(), fresh);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ReadPng(fresh).width, 120);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"movie.vmd", "fresh.png"}));

    TempFile junk(std::vector<std::uint8_t>(100, 7), "junk.vmd");
    WriteBytes(fresh, Bytes{1, 2, 3});
    EXPECT_EQ(RunThumbnailer(128, junk.path(), fresh).exitCode, 1);
    EXPECT_EQ(ReadWholeFile(fresh), (Bytes{1, 2, 3}));
}

// A write that fails midway (here: past the file size limit) leaves no half
// thumbnail: an existing file empty, no new file, no temporary file.
TEST(Thumbnailer, AWriteThatFailsMidwayLeavesNoHalfThumbnail) {
    TempFile movie(SharedPictureMovie(3), "movie.vmd");
    const fs::path dir = movie.dir();
    const std::string whole = (dir / "whole.png").string();
    ASSERT_EQ(RunThumbnailer(256, movie.path(), whole).exitCode, 0);
    ASSERT_GT(fs::file_size(whole), 2048u) << "the thumbnail must not fit the limit below";
    fs::remove(whole);
    for (const bool exists : {true, false}) {
        SCOPED_TRACE(exists);
        const std::string out = (dir / "t.png").string();
        if (exists)
            WriteBytes(out, Bytes(10, 0x55));
        // 1 KiB at most per file; the signal for going past it is ignored,
        // so that the write fails with EFBIG instead.
        const RunResult r =
            RunCommand("trap '' XFSZ; ulimit -f 1; " ORVANE_THUMBNAIL_BIN " -s 256 '" +
                       movie.path() + "' '" + out + "'");
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, "orvane-thumbnail: " + out + ": cannot be written: File too large\n");
        if (exists) {
            EXPECT_EQ(fs::file_size(out), 0u) << "emptied, not half written";
        }
        const std::set<std::string> left = exists ? std::set<std::string>{"movie.vmd", "t.png"}
                                                  : std::set<std::string>{"movie.vmd"};
        EXPECT_EQ(Names(dir), left);
        fs::remove(out);
    }
}

// A movie whose frame a third in takes long to reach gives no thumbnail once
// the time limit passes: a one-line reason, nothing written. -t makes the
// limit small enough for a test; the default holds for ordinary movies (above).
TEST(Thumbnailer, GivesUpWhenTheFrameIsNotReachedWithinTheTimeLimit) {
    TempFile movie(SharedPictureMovie(3000), "slow.vmd");
    const std::string out = (movie.dir() / "t.png").string();
    const RunResult r = RunThumbnailer(128, movie.path(), out, " -t 0.001");
    EXPECT_EQ(r.exitCode, 1) << r.err;
    EXPECT_EQ(r.err, "orvane-thumbnail: " + movie.path() +
                         ": frame 1000 of 3000, a third of the way in, was not reached within "
                         "the time limit (0.001 s)\n");
    EXPECT_EQ(Names(movie.dir()), (std::set<std::string>{"slow.vmd"}));

    const RunResult later = RunThumbnailer(128, movie.path(), out, " -t 600");
    ASSERT_EQ(later.exitCode, 0) << later.err;
    EXPECT_EQ(ReadPng(out).width, 128);

    for (const char* bad : {" -t 0", " -t 601", " -t x", " -t 1e9"}) {
        const RunResult usage = RunThumbnailer(128, movie.path(), out, bad);
        EXPECT_EQ(usage.exitCode, 2) << bad;
        EXPECT_EQ(usage.err.rfind("orvane-thumbnail: -t needs a number of seconds", 0), 0u)
            << usage.err;
    }
}

} // namespace
} // namespace orvane::testing
