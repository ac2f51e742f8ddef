// Makes the benchmark game (GameDiscs.h) when it is missing and prints where
// it is, one line each: the folder, the ISO image, the .cue of the raw image,
// then the movies' count and total size. For bench/game-export.sh.
#include "GameDiscs.h"

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>

int main() {
    try {
        const orvane::bench::GameDiscs& game = orvane::bench::BenchGame();
        std::uintmax_t bytes = 0;
        for (const std::string& movie : game.movies)
            bytes += std::filesystem::file_size(game.folder / movie);
        std::printf("folder %s\niso %s\ncue %s\nmovies %zu %ju\n", game.folder.c_str(),
                    game.iso.c_str(), game.cue.c_str(), game.movies.size(), bytes);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane_game_discs: %s\n", e.what());
        return 1;
    }
}
