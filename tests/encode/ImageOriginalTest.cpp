// orvane-encode --like with an original inside a disc image
// ("GAME.ISO:/MOVIES/INTRO.VMD"): the same movie as from the original loose,
// and never written over the image it is read from or inside an image.
#include "DiscImages.h"
#include "EncodeRun.h"
#include "OutputFile.h"
#include "StudyMovie.h"
#include "TempFile.h"

#include "images/MovieSources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

TEST(ImageOriginal, LikeTakesAMovieInsideADiscImage) {
    // Only the scratch directory is used; every file of this test lives under it.
    TempFile scratch({}, "placeholder");
    const fs::path files = scratch.dir() / "files";
    fs::create_directories(files / "MOVIES");
    StudyMovieSpec spec;
    spec.frames = 20;
    spec.width = 160;
    spec.height = 100;
    ASSERT_TRUE(WriteWholeFile((files / "MOVIES" / "INTRO.VMD").string(), BuildStudyMovie(spec)));
    const fs::path disc = MakeDisc(files, scratch.dir(), "game");
    // The disc must be seen as an image, or the entry path below would not be read from inside it.
    ASSERT_EQ(images::KindOfSource(disc.string()), images::SourceKind::Image);
    // An entry inside an image is named as the image path, a colon, then the path within it.
    const std::string entry = disc.string() + ":/MOVIES/INTRO.VMD";
    const fs::path srt = scratch.dir() / "cues.srt";
    std::ofstream(srt) << "1\n00:00:00,100 --> 00:00:01,000\nHello\n";
    // Ends with "-o '" so each run appends its output path and a closing quote.
    const std::string subtitles = " --subtitles '" + srt.string() + "' -o '";

    const fs::path fromLoose = scratch.dir() / "loose.vmd";
    const fs::path fromImage = scratch.dir() / "image.vmd";
    // The loose original gives the reference output.
    ASSERT_EQ(Encode("--like '" + (files / "MOVIES" / "INTRO.VMD").string() + "'" + subtitles +
                         fromLoose.string() + "'",
                     scratch.dir())
                  .exitCode,
              0);
    const ToolRun made =
        Encode("--like '" + entry + "'" + subtitles + fromImage.string() + "'", scratch.dir());
    EXPECT_EQ(made.exitCode, 0) << made.err;
    // Byte for byte the same movie whichever way the original was read.
    EXPECT_EQ(ReadWholeFile(fromImage.string()), ReadWholeFile(fromLoose.string()));

    // Kept to show that the refused runs below leave the image untouched.
    const Bytes before = ReadWholeFile(disc.string());
    struct Case {
        std::string output;
        std::string err; // its start
    };
    for (const Case& c : {
             // Both outputs are refused: the image holding the input, and a path inside that
             // image. Only the start of the error text is compared.
             Case{disc.string(), "orvane-encode: " + disc.string() + ": holds the input " + entry},
             Case{disc.string() + ":/NEW.VMD",
                  "orvane-encode: " + disc.string() + ":/NEW.VMD: is inside the disc image"},
         }) {
        const ToolRun r =
            Encode("--like '" + entry + "'" + subtitles + c.output + "'", scratch.dir());
        EXPECT_EQ(r.exitCode, 1) << c.output;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.output;
    }
    EXPECT_EQ(ReadWholeFile(disc.string()), before);
}

} // namespace
} // namespace orvane::testing
