// The shared formats' size fields never wrap: a WebP past its limit and a GIF
// whose picture its 16-bit fields cannot hold are refused, with nothing left.
#include "GifWriter.h"
#include "OutputFile.h"
#include "TempFile.h"
#include "WebpWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace orvane {
namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;

// Counts every entry in `dir`, files and folders alike, without going into subfolders. The tests
// compare this count before and after a run, so a leftover temporary file of any name shows up as
// a difference.
std::size_t FilesIn(const fs::path& dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir))
        ++n;
    return n;
}

// Four 16x16 frames of a moving gradient, as WebP, under `limit`.
Result<> FourFrameWebp(const std::string& path, std::uint64_t limit) {
    // The limit is set before Begin. Then four frames are added, an OutputFile is opened, Finish
    // writes into it and Commit puts it in place. The first step that fails returns its Result
    // unchanged, so the caller sees the refusal from whichever step made it.
    WebpWriter webp;
    webp.SetSizeLimit(limit);
    if (auto begun = webp.Begin(path, 16, 16, 10, 1); !begun)
        return begun;
    std::vector<std::uint8_t> rgb(16 * 16 * 3);
    for (int f = 0; f < 4; ++f) {
        for (std::size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = static_cast<std::uint8_t>(i * 7 + static_cast<std::size_t>(f) * 31);
        if (auto added = webp.Frame(rgb.data()); !added)
            return added;
    }
    OutputFile out;
    if (auto opened = out.Open(path); !opened)
        return opened;
    if (auto finished = webp.Finish(out); !finished)
        return finished;
    return out.Commit();
}

TEST(OutputLimits, AWebpPastItsLimitIsRefusedAndNothingIsLeft) {
    TempFile scratch({});
    const fs::path path = scratch.dir() / "anim.webp";
    const std::size_t before = FilesIn(scratch.dir());
    // The first run, under the format's own maximum, only measures how many bytes these four
    // frames really take. The runs that follow use exactly that size and one byte less.
    ASSERT_TRUE(FourFrameWebp(path.string(), kMaxWebpBytes));
    const auto size = fs::file_size(path);
    fs::remove(path);
    // A limit equal to the real size must succeed and give the same bytes. One byte less must fail
    // and leave no file at the path.
    for (const auto& [limit, fits] : {std::pair{size, true}, std::pair{size - 1, false}}) {
        const Result<> made = FourFrameWebp(path.string(), limit);
        EXPECT_EQ(static_cast<bool>(made), fits) << limit;
        EXPECT_EQ(fs::exists(path), fits) << limit;
        if (fits) {
            EXPECT_EQ(fs::file_size(path), size);
            fs::remove(path);
        } else {
            // The message quotes the limit that was given, not the size that would have been
            // needed, and names the frame count.
            EXPECT_EQ(made.Error().Message(),
                      path.string() + ": the animation would take more than " +
                          std::to_string(limit) +
                          " bytes, the most a WebP file can hold (4 frames); export fewer "
                          "frames or a smaller scale");
        }
    }
    // The folder holds as many entries as at the start, so the refused run left no temporary file
    // behind.
    EXPECT_EQ(FilesIn(scratch.dir()), before);
}

TEST(OutputLimits, AGifTakesPicturesItsSixteenBitFieldsHoldAndNoLarger) {
    TempFile scratch({});
    const fs::path path = scratch.dir() / "anim.gif";
    const std::size_t before = FilesIn(scratch.dir());
    struct Case {
        int width, height;
        bool fits;
    };
    // 65535 is the largest value a 16-bit field holds, so it is accepted in either dimension.
    // 65536 is one too many. A zero width is refused with the same message.
    for (const Case& c : {Case{65535, 1, true}, Case{1, 65535, true}, Case{65536, 1, false},
                          Case{1, 65536, false}, Case{0, 1, false}}) {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        {
            // The writer lives in its own block, so it is destroyed before the folder is counted.
            // After every case, accepted or refused, the count must be unchanged once the writer
            // is gone.
            GifWriter gif;
            const Result<> opened = gif.Open(path.string(), c.width, c.height);
            EXPECT_EQ(static_cast<bool>(opened), c.fits);
            if (!c.fits) {
                EXPECT_EQ(opened.Error().Message(),
                          path.string() + ": the picture size cannot be stored in a GIF");
            }
        }
        EXPECT_EQ(FilesIn(scratch.dir()), before);
    }
}

} // namespace
} // namespace orvane
