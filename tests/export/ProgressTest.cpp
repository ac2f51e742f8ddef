// The exporter's progress line, drawn with a clock the test moves: the rate
// appears only once there is time enough to measure it.
#include "Progress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace orvane {
namespace {

using namespace std::chrono_literals;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// All that was written to `file`, and the line a terminal shows last: the
// text after the last carriage return that is not blank.
std::string ShownLine(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string all;
    for (int c; (c = std::fgetc(file)) != EOF;)
        all += static_cast<char>(c);
    std::fseek(file, 0, SEEK_END);
    std::string shown;
    std::size_t end = all.size();
    while (end > 0) {
        const std::size_t start = all.rfind('\r', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        shown = all.substr(from, end - from);
        if (shown.find_first_not_of(' ') != std::string::npos || from == 0)
            break;
        end = start;
    }
    return shown;
}

TEST(ExportProgress, TheRateShowsOnlyOnceHalfASecondHasPassed) {
    std::unique_ptr<std::FILE, FileCloser> file(std::tmpfile());
    ASSERT_TRUE(file);
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    const auto start = now;
    Progress progress(true, file.get(), [&] { return now; });

    // The first frames come within microseconds of the start: no rate.
    progress.Update(0, "a.vmd", 1, 40);
    EXPECT_EQ(ShownLine(file.get()), "a.vmd [....................] 1/40");
    now = start + 3us;
    progress.Update(0, "a.vmd", 40, 40); // the last frame draws at once
    EXPECT_EQ(ShownLine(file.get()), "a.vmd [####################] 40/40");

    // A new movie starts its own clock; after two seconds, 50 frames are 25 a second.
    now = start + 1s;
    progress.Update(0, "b.vmd", 0, 100);
    EXPECT_EQ(ShownLine(file.get()), "b.vmd [....................] 0/100");
    now = start + 1s + 400ms;
    progress.Update(0, "b.vmd", 10, 100);
    EXPECT_EQ(ShownLine(file.get()), "b.vmd [##..................] 10/100");
    now = start + 3s;
    progress.Update(0, "b.vmd", 50, 100);
    EXPECT_EQ(ShownLine(file.get()), "b.vmd [##########..........] 50/100 25 fps");
}

} // namespace
} // namespace orvane
