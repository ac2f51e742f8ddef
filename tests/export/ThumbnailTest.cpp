// orvane-thumbnail run as a file manager runs it: the Exec line of the
// installed .thumbnailer entry with its size, input and output filled in.
#include "ExportMovies.h"
#include "ExportRun.h"
#include "TempFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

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
RunResult RunThumbnailer(int size, const std::string& input, const std::string& output) {
    const std::string exec = ThumbnailerEntry()["Exec"];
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
    return RunCommand("PATH='" + dir + "':\"$PATH\" " + command);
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

} // namespace
} // namespace orvane::testing
