// The discs of one game, over folders laid out as games are kept: each case a
// folder's contents (a trailing '/' makes a folder), the path asked about and
// the discs expected, in order, as "path=label".
#include "images/Discs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane::images {
namespace {

namespace fs = std::filesystem;

// One scenario: the entries to create, the path asked about (relative to the folder) and the
// expected discs.
struct DiscsCase {
    const char* what;
    std::vector<std::string> entries;
    std::string asked;
    std::vector<std::string> expected; // "path=label", paths below the folder
};

// A fresh temporary folder holding one case's entries, removed with all its contents when the
// object is destroyed.
class GameFolder {
  public:
    explicit GameFolder(const std::vector<std::string>& entries) {
        // mkdtemp replaces the trailing XXXXXX in place, so it is given the string's writable
        // buffer.
        std::string pattern = (fs::temp_directory_path() / "orvane-discs-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        root_ = pattern;
        for (const std::string& entry : entries) {
            const fs::path path = root_ / entry;
            // A trailing '/' makes a folder. Any other entry becomes a one-byte file, with its
            // parent folders made first so nested names such as GAME/README.TXT work.
            if (entry.back() == '/') {
                fs::create_directories(path);
            } else {
                fs::create_directories(path.parent_path());
                std::ofstream(path) << "x";
            }
        }
    }
    ~GameFolder() {
        std::error_code ec;
        // The error_code overload keeps the destructor from throwing when removal fails.
        fs::remove_all(root_, ec);
    }
    // Copying is deleted so a folder is never removed twice.
    GameFolder(const GameFolder&) = delete;
    GameFolder& operator=(const GameFolder&) = delete;

    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

// Turns each disc into a "path=label" string and drops the root and its slash from paths under it.
// This keeps the expectations free of the temporary name; paths outside the root are kept as
// given.
std::vector<std::string> Described(const std::vector<Disc>& discs, const fs::path& root) {
    std::vector<std::string> out;
    const std::string prefix = root.string() + "/";
    for (const Disc& d : discs) {
        std::string path = d.path;
        if (path.rfind(prefix, 0) == 0)
            path.erase(0, prefix.size());
        out.push_back(path + "=" + d.label);
    }
    return out;
}

const std::vector<DiscsCase> kCases = {
    {"cue sheets with _CD",
     {"GAME_CD1.cue", "GAME_CD1.bin", "GAME_CD2.cue", "GAME_CD2.bin", "OTHER_CD3.cue"},
     "GAME_CD2.cue",
     {"GAME_CD1.cue=Disc 1", "GAME_CD2.cue=Disc 2"}},
    {"images named (Disc N)",
     {"Game (Disc 2).iso", "Game (Disc 1).iso", "Game (Disc 3).iso", "Game (Disc 1).cue"},
     "Game (Disc 1).iso",
     {"Game (Disc 1).iso=Disc 1", "Game (Disc 2).iso=Disc 2", "Game (Disc 3).iso=Disc 3"}},
    {"numbers sort as numbers",
     {"g_disk1.iso", "g_disk2.iso", "g_disk9.iso", "g_disk10.iso", "g_disk11.iso"},
     "g_disk10.iso",
     {"g_disk1.iso=Disc 1", "g_disk2.iso=Disc 2", "g_disk9.iso=Disc 9", "g_disk10.iso=Disc 10",
      "g_disk11.iso=Disc 11"}},
    {"any case, leading zero",
     {"Game_cd01.ISO", "GAME_CD02.iso"},
     "Game_cd01.ISO",
     {"Game_cd01.ISO=Disc 1", "GAME_CD02.iso=Disc 2"}},
    {"no separator, a capitalised word after a small letter",
     {"GameDisk2.iso", "GameDisk1.iso"},
     "GameDisk2.iso",
     {"GameDisk1.iso=Disc 1", "GameDisk2.iso=Disc 2"}},
    {"the separator is part of the name",
     {"Game CD1.iso", "Game CD-2.iso", "Game CD 3.iso"},
     "Game CD1.iso",
     {
         "Game CD1.iso=",
     }},
    {"another kind of file is no sibling",
     {"GAME_CD1.cue", "GAME_CD2.iso", "GAME_CD3.cue/"},
     "GAME_CD1.cue",
     {"GAME_CD1.cue="}},
    {"a number without a disc word", {"game1.iso", "game2.iso"}, "game1.iso", {"game1.iso="}},
    {"a disc word inside another word",
     {"ABCD1.iso", "ABCD2.iso", "Discovery1.iso", "Discovery2.iso"},
     "ABCD1.iso",
     {"ABCD1.iso="}},
    {"a single disc", {"GAME_CD1.cue", "GAME_CD1.bin"}, "GAME_CD1.cue", {"GAME_CD1.cue="}},
    {"disc folders, asked about one",
     {"Disc 1/", "Disc 2/", "Disc 10/", "Disc 1.txt", "Extras/"},
     "Disc 2",
     {"Disc 1=Disc 1", "Disc 2=Disc 2", "Disc 10=Disc 10"}},
    {"disc folders, asked with a trailing slash",
     {"CD1/", "CD2/"},
     "CD2/",
     {"CD1=Disc 1", "CD2/=Disc 2"}},
    {"a game folder holding its discs",
     {"GAME/CD2/", "GAME/CD1/", "GAME/README.TXT", "GAME/CD3.iso", "GAME/SAVES/"},
     "GAME",
     {"GAME/CD1=Disc 1", "GAME/CD2=Disc 2"}},
    {"a game folder takes its largest group",
     {"GAME/Disc 1/", "GAME/Disc 2/", "GAME/Disc 3/", "GAME/CD1/", "GAME/CD2/"},
     "GAME/",
     {"GAME/Disc 1=Disc 1", "GAME/Disc 2=Disc 2", "GAME/Disc 3=Disc 3"}},
    {"a folder without discs", {"GAME/MOVIES/", "GAME/INTRO.VMD"}, "GAME", {"GAME="}},
    {"a path that names nothing",
     {"GAME_CD2.cue", "GAME_CD3.cue"},
     "GAME_CD1.cue",
     {"GAME_CD1.cue="}},
};

TEST(DiscsOfGame, FindsTheDiscsOfAGameInFolders) {
    for (const DiscsCase& c : kCases) {
        // SCOPED_TRACE names the case in any failure reported inside the loop.
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, removed at the end of the iteration.
        const GameFolder folder(c.entries);
        const std::string asked = (folder.root() / c.asked).string();
        EXPECT_EQ(Described(DiscsOfGame(asked), folder.root()), c.expected);
    }
}

// Without a folder part the siblings come without one too, as the caller
// would open them from the working folder.
TEST(DiscsOfGame, ARelativeNameGivesRelativeSiblings) {
    const GameFolder folder({"GAME_CD1.cue", "GAME_CD2.cue"});
    const fs::path before = fs::current_path();
    // The working folder is changed so that the bare name resolves there. It is restored before
    // the asserts, so a failed ASSERT cannot leave it changed.
    fs::current_path(folder.root());
    const std::vector<Disc> discs = DiscsOfGame("GAME_CD2.cue");
    fs::current_path(before);
    ASSERT_EQ(discs.size(), 2u);
    EXPECT_EQ(discs[0].path, "GAME_CD1.cue");
    EXPECT_EQ(discs[1].path, "GAME_CD2.cue");
}

} // namespace
} // namespace orvane::images
