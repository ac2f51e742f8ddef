// Command line of orvane-encode.
#pragma once

#include "MovieWriter.h"
#include "Result.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace orvane::encode {

struct EncodeOptions {
    std::vector<std::string> frames; // files, folders or one pattern
    std::string output;
    std::string audioPath;
    double fps = 15.0;
    bool fpsGiven = false;
    std::string likePath; // --like: the movie to replace, whose shape is kept
    bool scaleToFit = false;
    int ringSlices = 6; // slots of the player's sound ring: the sound's lead over the pictures
    std::optional<encoder::SoundLayout> sound; // default: from the WAV file
    bool rawInput = false;                     // RGB24 frames on standard input
    int rawWidth = 0;
    int rawHeight = 0;
    bool dither = true;
    // With --like: the subtitles burnt into the original's pictures.
    std::string subtitles;
    // With --like and FRAMES alone: the first frame they replace (0 when not
    // given), keeping the original's other frames and its sound parts.
    std::optional<std::size_t> first;
    // Not on the command line: how many bytes of pictures of more than 256
    // colours are held as read; past it, frames from files are read again
    // each time they are needed.
    std::uint64_t heldColourBytes = std::uint64_t{192} << 20;
    bool help = false;
    // With --like and only --subtitles, only --audio, or only FRAMES: the
    // original's parts are kept where nothing replaces them (its sound parts
    // byte for byte), as a drop-in copy. FRAMES with --audio make a new movie
    // of the original's shape.
    bool KeepsOriginalParts() const {
        if (likePath.empty())
            return false;
        if (!subtitles.empty())
            return true;
        if (!audioPath.empty())
            return frames.empty() && !rawInput;
        return true;
    }
    bool version = false;
};

// Parses argv; a failure is a usage error, its reason in one line.
Result<EncodeOptions> ParseEncodeOptions(int argc, char** argv);

extern const char* const kEncodeUsage;

} // namespace orvane::encode
