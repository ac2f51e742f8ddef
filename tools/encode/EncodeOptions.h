// Command line of orvane-encode.
#pragma once

#include "MovieBuilder.h"

#include <optional>
#include <string>
#include <vector>

namespace orvane::encode {

struct EncodeOptions {
    std::vector<std::string> frames; // files, folders or one pattern
    std::string output;
    std::string audioPath;
    double fps = 15.0;
    int ringSlices = 6; // slots of the player's sound ring: the sound's lead over the pictures
    std::optional<testing::SoundLayout> sound; // default: from the WAV file
    bool rawInput = false;                     // RGB24 frames on standard input
    int rawWidth = 0;
    int rawHeight = 0;
    bool dither = true;
    // Drop-in: the original whose shape, pictures and sound the movie keeps,
    // and the subtitles burnt into it.
    std::string like;
    std::string subtitles;
    std::size_t first = 0; // with --like and FRAMES: the first frame they replace
    bool help = false;
    bool version = false;
};

// Parses argv; on a usage error returns nullopt with the reason in `error`.
std::optional<EncodeOptions> ParseEncodeOptions(int argc, char** argv, std::string& error);

extern const char* const kEncodeUsage;

} // namespace orvane::encode
