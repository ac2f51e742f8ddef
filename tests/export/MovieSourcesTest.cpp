// Folders, disc images and archives as the exporter's arguments: --list shows
// every movie they hold (or why one cannot be read); a batch over them names
// each movie's outputs after its path there, refuses two movies that would
// give one name, and never writes inside an image. A movie inside an image
// ("GAME.ISO:/MOVIES/INTRO.VMD") exports as the same movie loose does.
#include "DiscImages.h"
#include "ExportMovies.h"
#include "ExportRun.h"
#include "TempFile.h"

#include "images/MovieSources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace orvane::testing {
namespace {

namespace fs = std::filesystem;

// std::getline drops each newline, so text ending in one gives no empty last line.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Splitting on any whitespace lets rows be compared without regard to the padding that aligns the
// columns.
std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        words.push_back(word);
    return words;
}

// Single quotes keep a path with a tab in it as one shell argument.
std::string Quoted(const fs::path& p) {
    return "'" + p.string() + "'";
}

// A name as a JSON string holds it (the tests' names have tabs at most).
std::string Escaped(std::string text) {
    // Each search starts over from the front; this ends because the replacement holds no tab.
    for (std::size_t at; (at = text.find('\t')) != std::string::npos;)
        text.replace(at, 1, "\\u0009");
    return text;
}

// The movie's --json object without its opening brace and its newline: what
// --list --json prints after its own members.
std::string FormatMembers(const fs::path& movie) {
    const RunResult r = RunExporter("--json " + Quoted(movie));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Drops the first character, the brace, and the last, the newline; for example "{\"a\": 1}\n"
    // becomes "\"a\": 1}", with the closing brace kept.
    return r.out.substr(1, r.out.size() - 2);
}

// A movie header whose tables are cut off: found by its first bytes, refused
// by the header's checks.
Bytes CutShort() {
    // Cutting to 820 bytes keeps the file past the 814-byte header size quoted in the junk row, so
    // it is still taken for a movie and fails only on its frame table.
    Bytes bytes = PlainMovie(3);
    bytes.resize(820);
    return bytes;
}

// Shared by the table and JSON expectations, so both must print the same reason.
const char* const kCutReason =
    "the file is shorter than its header says: it ends before the frame table";

TEST(MovieList, TableAndJsonLinesOfAFolder) {
    TempFile scratch({});
    const fs::path game = scratch.dir() / "game";
    WriteWholeFileAt(game / "INTRO.VMD", EveryMethodMovie());
    WriteWholeFileAt(game / "sub" / "end.vmd", PlainMovie(3));
    WriteWholeFileAt(game / "sub" / "credits.dat", PlainMovie(2, 5)); // a movie by its header
    // A .vmd name without a movie inside is still listed, with the reason in place of its columns,
    // while notes.txt is left out altogether.
    WriteWholeFileAt(game / "junk.vmd", Bytes(900, 7)); // named like one, and no movie
    WriteWholeFileAt(game / "cut.vmd", CutShort());
    WriteWholeFileAt(game / "odd\tname.vmd", PlainMovie(1));
    WriteWholeFileAt(game / "notes.txt", Bytes{'h', 'i'});
    // The BYTES column is checked against each file's real size, so the expectation follows
    // whatever the builders produce.
    const auto bytes = [&](const char* p) { return std::to_string(fs::file_size(game / p)); };

    const RunResult table = RunExporter("--list " + Quoted(game));
    // Unreadable movies give exit code 1, yet their reasons go into the table rather than standard
    // error.
    EXPECT_EQ(table.exitCode, 1) << "a movie that cannot be read is a problem";
    EXPECT_EQ(table.err, "");
    // Rows come in byte order of their paths, so capitals sort first; 7 frames at 15 a second last
    // 0.467 s, which shows to a tenth as 0:00.5, and the tab in a name prints as \t.
    const std::vector<std::vector<std::string>> rows = {
        {"PATH", "FRAMES", "DURATION", "PICTURE", "BYTES", "SOUND"},
        {"INTRO.VMD", "7", "0:00.5", "12x6", bytes("INTRO.VMD"), "22050", "Hz", "mono8"},
        Words(std::string("cut.vmd ") + kCutReason),
        {"junk.vmd", "not", "a", "VMD", "movie", "(header", "size", "1799,", "expected", "814)"},
        {"odd\\tname.vmd", "1", "0:00.1", "4x2", bytes("odd\tname.vmd"), "none"},
        {"sub/credits.dat", "2", "0:00.2", "4x2", bytes("sub/credits.dat"), "none"},
        {"sub/end.vmd", "3", "0:00.3", "4x2", bytes("sub/end.vmd"), "none"},
    };
    const std::vector<std::string> lines = Lines(table.out);
    ASSERT_EQ(lines.size(), rows.size()) << table.out;
    for (std::size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(Words(lines[i]), rows[i]) << lines[i];
    // The columns line up: each readable row's picture starts where its head does.
    for (const std::size_t i : {1, 4, 5, 6})
        EXPECT_EQ(lines[i].find(" " + rows[i][3] + " ") + 1, lines[0].find("PICTURE")) << lines[i];

    // One object a line: the name to open, the path, the bytes, then the
    // movie's --json members or the reason.
    const RunResult json = RunExporter("--list --json " + Quoted(game));
    // The JSON listing fails for the same two movies as the table does.
    EXPECT_EQ(json.exitCode, 1);
    // Each object opens with the full path to open, the path below the folder and the size; the
    // tab becomes a JSON escape in both paths.
    auto head = [&](const char* p) {
        return "{\"file\": \"" + Escaped((game / p).string()) + "\", \"path\": \"" + Escaped(p) +
               "\", \"bytes\": " + bytes(p) + ", ";
    };
    // Readable movies go on with their own --json members, closing brace included; unreadable ones
    // close after an error member holding the same reason the table shows.
    EXPECT_EQ(
        Lines(json.out),
        (std::vector<std::string>{
            head("INTRO.VMD") + FormatMembers(game / "INTRO.VMD"),
            head("cut.vmd") + "\"error\": \"" + kCutReason + "\"}",
            head("junk.vmd") + "\"error\": \"not a VMD movie (header size 1799, expected 814)\"}",
            head("odd\tname.vmd") + FormatMembers(game / "odd\tname.vmd"),
            head("sub/credits.dat") + FormatMembers(game / "sub" / "credits.dat"),
            head("sub/end.vmd") + FormatMembers(game / "sub" / "end.vmd"),
        }));
}

TEST(MovieList, WhatElseItTakes) {
    TempFile scratch({});
    const fs::path game = scratch.dir() / "game";
    WriteWholeFileAt(game / "a.vmd", PlainMovie(3));
    const fs::path loose = scratch.dir() / "loose.vmd";
    WriteWholeFileAt(loose, PlainMovie(2));
    fs::create_directories(scratch.dir() / "empty");
    struct Case {
        std::string args;
        int exitCode;
        std::vector<std::string> paths; // the rows' paths, in order
        std::string err;                // its start
    };
    // A single movie lists itself under its full path, and with several arguments each row names
    // what it was opened by; an empty folder fails with a message and no rows, a missing file
    // fails with a row of its own, and code 2 marks a misused command line.
    const std::vector<Case> cases = {
        {Quoted(loose), 0, {loose.string()}, ""},
        // Several arguments: each row names what it is opened by.
        {Quoted(game) + " " + Quoted(loose), 0, {(game / "a.vmd").string(), loose.string()}, ""},
        {Quoted(scratch.dir() / "empty"),
         1,
         {},
         "orvane-export: " + (scratch.dir() / "empty").string() +
             ": the folder holds no .vmd movie\n"},
        {Quoted(scratch.dir() / "missing.vmd"), 1, {(scratch.dir() / "missing.vmd").string()}, ""},
        {"--gif x.gif " + Quoted(game), 2, {}, "orvane-export: --list prints the movies' table"},
        {"--info " + Quoted(game), 2, {}, "orvane-export: --list prints the movies' table"},
        {"", 2, {}, "orvane-export: no folder, disc image or archive given"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunExporter("--list " + c.args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args << "\n" << r.err;
        // An empty expected message makes this prefix check pass on any standard error.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args;
        // Usage errors print no table, so their rows are not checked.
        if (c.exitCode == 2)
            continue;
        std::vector<std::string> paths;
        const std::vector<std::string> lines = Lines(r.out);
        // Starts at 1 to skip the header row, taking each row's first word as its path.
        for (std::size_t i = 1; i < lines.size(); ++i)
            paths.push_back(Words(lines[i]).at(0));
        EXPECT_EQ(paths, c.paths) << r.out;
    }
}

TEST(MovieSources, ABatchOverAFolderNamesOutputsAfterThePathBelowIt) {
    TempFile scratch({});
    const fs::path game = scratch.dir() / "game";
    WriteWholeFileAt(game / "INTRO.VMD", PlainMovie(3));
    WriteWholeFileAt(game / "sub" / "end.vmd", PlainMovie(2, 9));
    WriteWholeFileAt(game / "sub" / "deeper" / "credits.dat", PlainMovie(4, 40));
    const fs::path out = scratch.dir() / "out";
    fs::create_directory(out);
    const RunResult r = RunExporter("--gif " + Quoted(out / "gif") + " --png " +
                                    Quoted(out / "png") + " " + Quoted(game));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    // Output names come from the path below the folder, with separators turned into underscores
    // and the extension dropped, so sub/deeper/credits.dat becomes sub_deeper_credits.
    EXPECT_EQ(Names(out / "gif"),
              (std::set<std::string>{"INTRO.gif", "sub_deeper_credits.gif", "sub_end.gif"}));
    EXPECT_EQ(Names(out / "png"),
              (std::set<std::string>{"INTRO", "sub_deeper_credits", "sub_end"}));
    // Each the same as the movie exported alone.
    for (const auto& [path, name] :
         {std::pair{"INTRO.VMD", "INTRO"}, std::pair{"sub/end.vmd", "sub_end"},
          std::pair{"sub/deeper/credits.dat", "sub_deeper_credits"}}) {
        // Each movie is exported again on its own, so the batch output must match it byte for
        // byte.
        const fs::path alone = scratch.dir() / "alone" / (std::string(name) + ".gif");
        fs::create_directories(alone.parent_path());
        ASSERT_EQ(RunExporter("--gif " + Quoted(alone) + " " + Quoted(game / path)).exitCode, 0);
        EXPECT_EQ(ReadWholeFile((out / "gif" / (std::string(name) + ".gif")).string()),
                  ReadWholeFile(alone.string()))
            << path;
    }
}

TEST(MovieSources, TwoMoviesGivingOneNameTheLaterIsRefusedAndWritesNothing) {
    TempFile scratch({});
    const fs::path game = scratch.dir() / "game";
    // A/B_C.vmd and A_B/C.vmd both flatten to A_B_C, so the second one in path order is refused.
    WriteWholeFileAt(game / "A" / "B_C.vmd", PlainMovie(3));
    WriteWholeFileAt(game / "A_B" / "C.vmd", PlainMovie(2, 9));
    const fs::path out = scratch.dir() / "out";
    const RunResult r = RunExporter("--gif " + Quoted(out) + " " + Quoted(game));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "orvane-export: " + (game / "A_B" / "C.vmd").string() +
                         ": its outputs would have the same names as those of " +
                         (game / "A" / "B_C.vmd").string() + "\n");
    // Only the first movie's output, nothing of the later one, not even a temporary file.
    EXPECT_EQ(Names(out), (std::set<std::string>{"A_B_C.gif"}));
    const fs::path alone = scratch.dir() / "alone.gif";
    ASSERT_EQ(RunExporter("--gif " + Quoted(alone) + " " + Quoted(game / "A" / "B_C.vmd")).exitCode,
              0);
    // The surviving output is the first movie's, not the refused one's.
    EXPECT_EQ(ReadWholeFile((out / "A_B_C.gif").string()), ReadWholeFile(alone.string()));
}

// A game's disc: an ISO 9660 image of a folder of movies.
class MoviesOnADisc : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteWholeFileAt(files_ / "MOVIES" / "INTRO.VMD", EveryMethodMovie());
        WriteWholeFileAt(files_ / "MOVIES" / "END.VMD", PlainMovie(3));
        // Checking the kind makes sure the image is opened as a disc image, not taken for a plain
        // file.
        disc_ = MakeDisc(files_, scratch_.dir(), "game");
        ASSERT_EQ(images::KindOfSource(disc_.string()), images::SourceKind::Image);
    }
    // An entry is named by the image's path, then ":/", then the path inside it.
    std::string Entry(const char* path) const { return disc_.string() + ":/" + path; }

    // Members are initialised in declaration order, so scratch_ must stay above files_, which is
    // built from its folder; the file named unused appears in the folder listing checked below.
    TempFile scratch_{{}, "unused"};
    fs::path files_ = scratch_.dir() / "files";
    fs::path disc_;
};

TEST_F(MoviesOnADisc, ListedAndExportedAsTheSameMoviesLoose) {
    const RunResult list = RunExporter("--list " + Quoted(disc_));
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const std::vector<std::string> lines = Lines(list.out);
    // A header row and one row for each movie, with paths given from inside the image.
    ASSERT_EQ(lines.size(), 3U) << list.out;
    EXPECT_EQ(Words(lines[1]).at(0), "MOVIES/END.VMD");
    EXPECT_EQ(Words(lines[2]).at(0), "MOVIES/INTRO.VMD");

    const fs::path out = scratch_.dir() / "out";
    const RunResult batch = RunExporter("--gif " + Quoted(out) + " " + Quoted(disc_));
    EXPECT_EQ(batch.exitCode, 0) << batch.err;
    // Batch names flatten the path inside the image exactly as they do for a folder.
    EXPECT_EQ(Names(out), (std::set<std::string>{"MOVIES_END.gif", "MOVIES_INTRO.gif"}));

    const fs::path loose = scratch_.dir() / "loose.gif";
    const fs::path entry = scratch_.dir() / "entry.gif";
    ASSERT_EQ(RunExporter("--gif " + Quoted(loose) + " " + Quoted(files_ / "MOVIES" / "INTRO.VMD"))
                  .exitCode,
              0);
    const RunResult one =
        RunExporter("--gif " + Quoted(entry) + " " + Quoted(Entry("MOVIES/INTRO.VMD")));
    EXPECT_EQ(one.exitCode, 0) << one.err;
    // A movie read from the image and the same file loose must give identical GIFs, in both a
    // single export and the batch.
    EXPECT_EQ(ReadWholeFile(entry.string()), ReadWholeFile(loose.string()));
    EXPECT_EQ(ReadWholeFile((out / "MOVIES_INTRO.gif").string()), ReadWholeFile(loose.string()));
}

TEST_F(MoviesOnADisc, NothingIsWrittenInsideOrOverTheImage) {
    const Bytes before = ReadWholeFile(disc_.string());
    const std::string movie = Quoted(Entry("MOVIES/INTRO.VMD"));
    struct Case {
        std::string args;
        std::string err; // its start
    };
    // Three ways to write into the image: an output inside it, an output over the image that holds
    // the input, and a batch folder inside it.
    const std::vector<Case> cases = {
        {"--gif " + Quoted(Entry("x.gif")) + " " + movie,
         "orvane-export: " + Entry("MOVIES/INTRO.VMD") + ": " + Entry("x.gif") +
             ": is inside the disc image or archive " + disc_.string()},
        {"--gif " + Quoted(disc_) + " " + movie,
         "orvane-export: " + Entry("MOVIES/INTRO.VMD") + ": " + disc_.string() +
             ": holds the input " + Entry("MOVIES/INTRO.VMD") + "; it would be overwritten"},
        {"--gif " + Quoted(Entry("OUT")) + " " + Quoted(disc_),
         "orvane-export: " + Entry("OUT") + ": is inside the disc image or archive"},
    };
    for (const Case& c : cases) {
        const RunResult r = RunExporter(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.args;
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err) << c.args;
    }
    // Every refusal leaves the image byte for byte as it was.
    EXPECT_EQ(ReadWholeFile(disc_.string()), before);
    // No stray output appears beside the image either, such as a file named after the colon form.
    EXPECT_EQ(Names(scratch_.dir()), (std::set<std::string>{"files", "game.iso", "unused"}));
}

TEST_F(MoviesOnADisc, ThumbnailOfAMovieInsideTheImage) {
    const Bytes before = ReadWholeFile(disc_.string());
    // The thumbnail tool takes the same image entry names as the exporter does.
    auto thumbnail = [&](const std::string& movie, const std::string& out) {
        return RunCommand(std::string(ORVANE_THUMBNAIL_BIN) + " -s 64 '" + movie + "' '" + out +
                          "'");
    };
    const fs::path loose = scratch_.dir() / "loose.png";
    const fs::path entry = scratch_.dir() / "entry.png";
    ASSERT_EQ(thumbnail((files_ / "MOVIES" / "INTRO.VMD").string(), loose.string()).exitCode, 0);
    const RunResult made = thumbnail(Entry("MOVIES/INTRO.VMD"), entry.string());
    EXPECT_EQ(made.exitCode, 0) << made.err;
    EXPECT_EQ(ReadWholeFile(entry.string()), ReadWholeFile(loose.string()));

    // Never over the image the movie is in, nor inside an image.
    for (const std::string& out : {disc_.string(), Entry("t.png")}) {
        const RunResult r = thumbnail(Entry("MOVIES/INTRO.VMD"), out);
        EXPECT_EQ(r.exitCode, 1) << out;
        // rfind from position 0 checks only a prefix: the message must open with the tool's name
        // and the refused output.
        EXPECT_EQ(r.err.rfind("orvane-thumbnail: " + out + ": ", 0), 0U) << r.err;
    }
    // The image is unchanged after both refused thumbnails.
    EXPECT_EQ(ReadWholeFile(disc_.string()), before);
}

} // namespace
} // namespace orvane::testing
