// The movie file over a region of another file, through a resolver of its
// own (the core's hook, without any image reader): every sector shape reads
// back exactly, in any piece, at any place; the region's end and a file
// shorter than its region end reads as the end of a loose file does.
#include "container/MovieErrors.h"
#include "container/MovieFile.h"
#include "container/MovieSource.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// What the resolver hands out: "region:" names the region set by the test.
std::string regionFile;
MovieRegion regionShape;

MovieSourceAnswer TestResolver(const std::string& name) {
    MovieSourceAnswer a;
    if (name == "refused:") {
        a.kind = MovieSourceAnswer::Kind::Failed;
        a.reason = "GAME.CUE: track 2's file GAME.BIN is missing";
    } else if (name == "region:") {
        a.kind = MovieSourceAnswer::Kind::Found;
        a.region = regionShape;
        a.region.fd = ::open(regionFile.c_str(), O_RDONLY | O_CLOEXEC);
    }
    return a;
}

class MovieRegions : public ::testing::Test {
  protected:
    void SetUp() override {
        InstallMovieResolver(&TestResolver);
        char pattern[] = "/tmp/orvane-region-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        regionFile = (dir_ / "image").string();
    }
    void TearDown() override {
        InstallMovieResolver(nullptr);
        std::filesystem::remove_all(dir_);
    }
    // `movie` laid out in sectors of `shape` after `lead` bytes of other data;
    // every byte outside the payloads is 0xEE, which a wrong read would show.
    void Lay(const Bytes& movie, MovieRegion shape, std::size_t lead) {
        Bytes file(lead, 0xEE);
        for (std::size_t at = 0; at < movie.size(); at += shape.payloadBytes) {
            Bytes sector(shape.sectorBytes, 0xEE);
            const std::size_t n = std::min<std::size_t>(shape.payloadBytes, movie.size() - at);
            std::memcpy(sector.data() + shape.payloadOffset, movie.data() + at, n);
            file.insert(file.end(), sector.begin(), sector.end());
        }
        std::ofstream(regionFile, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()),
                   static_cast<std::streamsize>(file.size()));
        shape.start = lead;
        shape.length = movie.size();
        regionShape = shape;
    }
    std::filesystem::path dir_;
};

Bytes Movie(std::size_t n) {
    Bytes b(n);
    std::mt19937 random(3);
    for (auto& x : b)
        x = static_cast<std::uint8_t>(random());
    return b;
}

MovieRegion Shape(std::uint32_t sector, std::uint32_t offset, std::uint32_t payload) {
    MovieRegion r;
    r.sectorBytes = sector;
    r.payloadOffset = offset;
    r.payloadBytes = payload;
    return r;
}

TEST_F(MovieRegions, EveryShapeReadsBackExactlyInAnyPieceAtAnyPlace) {
    const Bytes movie = Movie(300000);
    const struct {
        const char* name;
        MovieRegion shape;
        std::size_t lead;
    } cases[] = {
        {"flat, at an odd byte (a stored archive entry)", Shape(2048, 0, 2048), 77},
        {"MODE1 raw sectors after audio", Shape(2352, 16, 2048), 2352 * 5},
        {"MODE2 form 1 raw sectors", Shape(2352, 24, 2048), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Lay(movie, c.shape, c.lead);
        MovieFile file;
        ASSERT_TRUE(file.Open("region:")) << file.OpenError();
        EXPECT_EQ(file.Size(), movie.size());
        std::mt19937 random(11);
        for (int i = 0; i < 500; ++i) {
            const std::size_t from = random() % movie.size();
            // Pieces within a sector, across one boundary, across many.
            const std::size_t sizes[] = {1, 2047, 2049, 150000};
            const std::size_t n = std::min(movie.size() - from, sizes[i % 4]);
            Bytes piece(n);
            file.Seek(from);
            file.ReadAll(piece.data(), n);
            ASSERT_TRUE(std::equal(piece.begin(), piece.end(),
                                   movie.begin() + static_cast<std::ptrdiff_t>(from)))
                << "at " << from << ", " << n << " bytes";
            ASSERT_EQ(file.Position(), from + n);
        }
        // The region's end is the movie's end.
        Bytes rest(10);
        file.Seek(movie.size() - 4);
        EXPECT_EQ(file.ReadSome(rest.data(), rest.size()), 4u);
        file.Seek(movie.size() - 4);
        EXPECT_THROW(file.ReadAll(rest.data(), rest.size()), MovieIOError);
    }
}

TEST_F(MovieRegions, AFileShorterThanItsRegionEndsEarlyInsteadOfHanging) {
    const Bytes movie = Movie(50000);
    Lay(movie, Shape(2352, 16, 2048), 0);
    std::filesystem::resize_file(regionFile, 2352 * 10 + 100);
    MovieFile file;
    ASSERT_TRUE(file.Open("region:"));
    Bytes all(movie.size());
    const std::size_t got = file.ReadSome(all.data(), all.size());
    // Ten whole sectors, and the 84 payload bytes after the 11th's header.
    EXPECT_EQ(got, 2048u * 10 + 84);
    EXPECT_TRUE(
        std::equal(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(got), movie.begin()));
    file.Seek(0);
    try {
        file.ReadAll(all.data(), all.size());
        ADD_FAILURE() << "read past the file's end";
    } catch (const MovieIOError& e) {
        EXPECT_EQ(e.Code(), kReadEndedEarly);
    }
}

TEST_F(MovieRegions, TheResolversReasonOrTheSystemsIsTheOpenError) {
    MovieFile file;
    EXPECT_FALSE(file.Open("refused:"));
    EXPECT_EQ(file.OpenError(), "GAME.CUE: track 2's file GAME.BIN is missing");
    EXPECT_FALSE(file.Open("not-mine:"));
    EXPECT_EQ(file.OpenError(), std::strerror(ENOENT));
    EXPECT_FALSE(file.IsOpen());
}

} // namespace
} // namespace orvane
