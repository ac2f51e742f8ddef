// How orvane-encode reads its inputs: frame lists in natural order, patterns,
// folders, and WAV files of every kind it takes or refuses.
#include "FrameList.h"
#include "TempFile.h"
#include "WavInput.h"

#include <gtest/gtest.h>

#include <fstream>

namespace orvane::encode {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each pair must compare less in the given order and not less in reverse, so the order is strict.
// Digit runs compare by value: "f2" before "f10" (2 < 10), "x007" before "x8" (7 < 8), and
// "scene2_10" before "scene10_1" because the first run decides. "f01" before "f1" shows that equal
// values still order one way, with the zero-padded run first.
TEST(EncodeInput, NaturalOrderComparesNumbersByValue) {
    const struct {
        const char* a;
        const char* b;
    } ordered[] = {
        {"f2.png", "f10.png"}, {"f9", "f10"},  {"a", "b"},
        {"f1.png", "f1b.png"}, {"x007", "x8"}, {"scene2_10", "scene10_1"},
        {"f01", "f1"},
    };
    // Checking both directions catches a relation that holds both ways, which a sort would not
    // tolerate.
    for (const auto& o : ordered) {
        EXPECT_TRUE(NaturalLess(o.a, o.b)) << o.a << " < " << o.b;
        EXPECT_FALSE(NaturalLess(o.b, o.a)) << o.b << " < " << o.a;
    }
}

// The folder mixes upper- and lower-case .png names with a .txt file. The numbered files have a
// gap at p003, so p004 must never be listed.
TEST(EncodeInput, FramesComeFromFilesFoldersAndPatterns) {
    testing::TempFile scratch({}, "unused");
    const auto dir = scratch.dir();
    std::filesystem::create_directory(dir / "folder");
    for (const char* name : {"f10.png", "f2.png", "f1.png", "notes.txt", "F3.PNG"})
        std::ofstream(dir / "folder" / name) << "x";
    for (const char* name : {"p001.png", "p002.png", "p004.png"})
        std::ofstream(dir / name) << "x";
    const std::string folder = (dir / "folder").string() + "/";
    const std::string top = dir.string() + "/";

    const auto inFolder = ListFrames({(dir / "folder").string()});
    ASSERT_TRUE(inFolder) << inFolder.Error().Message();
    // notes.txt is left out and F3.PNG kept, so the extension matches in any case. F3.PNG comes
    // first because 'F' sorts before 'f': names are not folded to one case before sorting.
    EXPECT_EQ(*inFolder, (std::vector<std::string>{folder + "F3.PNG", folder + "f1.png",
                                                   folder + "f2.png", folder + "f10.png"}));
    // A pattern starts at 0, or at 1 without a 0, and stops at the first gap.
    const auto numbered = ListFrames({top + "p%03d.png"});
    ASSERT_TRUE(numbered) << numbered.Error().Message();
    EXPECT_EQ(*numbered, (std::vector<std::string>{top + "p001.png", top + "p002.png"}));
    // Files named one by one keep the order they were given and are not sorted.
    const auto named = ListFrames({top + "p002.png", top + "p001.png"});
    ASSERT_TRUE(named) << named.Error().Message();
    EXPECT_EQ(*named, (std::vector<std::string>{top + "p002.png", top + "p001.png"}));

    std::filesystem::create_directory(dir / "empty");
    // Only the start of each message is compared, so a message may say more after it.
    for (const auto& [args, says] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{top + "q%03d.png"}, top + "q%03d.png: no file matches"},
             {{(dir / "empty").string()},
              (dir / "empty").string() + ": the folder holds no .png file"},
         }) {
        const auto listed = ListFrames(args);
        ASSERT_FALSE(listed) << args[0];
        EXPECT_EQ(listed.Error().Message().substr(0, says.size()), says);
    }
}

// A WAV file: RIFF header, the given chunks.
Bytes Riff(const std::vector<std::pair<std::string, Bytes>>& chunks) {
    // The RIFF size field stays zero; the cases below that must be read show the reader does not
    // need it.
    Bytes out{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    for (const auto& [tag, body] : chunks) {
        out.insert(out.end(), tag.begin(), tag.end());
        // Each chunk size is four bytes, little-endian, and counts the body only.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(body.size() >> (8 * i)));
        out.insert(out.end(), body.begin(), body.end());
        // An odd-sized body gets one pad byte that its size does not count. The "LIST" case with
        // three bytes checks that the reader skips that byte before "data".
        if (body.size() % 2 == 1)
            out.push_back(0);
    }
    return out;
}

// Builds a "fmt " body: 16 bytes, or 40 when extensible.
Bytes Fmt(int format, int channels, int rate, int bits, bool extensible = false) {
    Bytes f;
    auto put = [&](std::uint32_t v, int n) {
        for (int i = 0; i < n; ++i)
            f.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    // The block align is the bytes per sample frame: 2 channels of 16 bits give 4, so 44100 Hz
    // gives a byte rate of 176400.
    const int align = channels * bits / 8;
    // An extensible header carries the tag 0xFFFE here and the real format code later, in the
    // sub-format.
    put(static_cast<std::uint32_t>(extensible ? 0xFFFE : format), 2);
    put(static_cast<std::uint32_t>(channels), 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate * align), 4);
    put(static_cast<std::uint32_t>(align), 2);
    put(static_cast<std::uint32_t>(bits), 2);
    // The 22 extension bytes hold the valid bits, a channel mask of 3 and a 16-byte sub-format.
    // Its first two bytes are the format code; the other 14 are zero.
    if (extensible) {
        put(22, 2);
        put(static_cast<std::uint32_t>(bits), 2);
        put(3, 4);
        put(static_cast<std::uint32_t>(format), 2);
        f.resize(f.size() + 14, 0);
    }
    return f;
}

// For 8-bit input, the samples expected are (v - 128) * 256: 0x80 gives 0, 0x00 gives -32768 and
// 0xFF gives 127 * 256 = 32512. For 16-bit input, {1, 0} gives 1 and {0xFF, 0xFF} gives -1. Three
// data bytes hold one whole sample, 5; the odd byte is dropped rather than refused.
TEST(EncodeInput, WavFilesAreReadOrRefusedWithAReason) {
    const struct {
        std::string name;
        Bytes file;
        std::string error; // empty: read
        int channels;
        std::vector<std::int16_t> samples;
    } cases[] = {
        {"8-bit mono",
         Riff({{"fmt ", Fmt(1, 1, 11025, 8)}, {"data", {0x80, 0x00, 0xFF}}}),
         "",
         1,
         {0, -32768, 32512}},
        {"16-bit stereo after an odd-sized chunk",
         Riff({{"fmt ", Fmt(1, 2, 44100, 16)}, {"LIST", {1, 2, 3}}, {"data", {1, 0, 0xFF, 0xFF}}}),
         "",
         2,
         {1, -1}},
        {"extensible PCM",
         Riff({{"fmt ", Fmt(1, 1, 8000, 16, true)}, {"data", {0x34, 0x12}}}),
         "",
         1,
         {0x1234}},
        {"data cut inside a sample",
         Riff({{"fmt ", Fmt(1, 1, 8000, 16)}, {"data", {5, 0, 7}}}),
         "",
         1,
         {5}},
        {"not RIFF", Bytes(40, 'x'), "not a WAV file", 0, {}},
        {"24-bit", Riff({{"fmt ", Fmt(1, 1, 8000, 24)}, {"data", {}}}), "24-bit samples", 0, {}},
        {"float",
         Riff({{"fmt ", Fmt(3, 1, 8000, 32)}, {"data", {}}}),
         "32-bit float sound: convert it to 16-bit PCM",
         0,
         {}},
        {"three channels",
         Riff({{"fmt ", Fmt(1, 3, 8000, 16)}, {"data", {}}}),
         "3 channels",
         0,
         {}},
        {"no data", Riff({{"fmt ", Fmt(1, 1, 8000, 16)}}), "no sound data", 0, {}},
        {"data first",
         Riff({{"data", {1, 2}}, {"fmt ", Fmt(1, 1, 8000, 16)}}),
         "before the format",
         0,
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto sound = ParseWav(c.file);
        // A refusal only has to contain the expected words somewhere in its message.
        if (!c.error.empty()) {
            ASSERT_FALSE(sound);
            EXPECT_NE(sound.Error().Message().find(c.error), std::string::npos)
                << sound.Error().Message();
            continue;
        }
        ASSERT_TRUE(sound) << sound.Error().Message();
        EXPECT_EQ(sound->channels, c.channels);
        EXPECT_EQ(sound->samples, c.samples);
    }
}

} // namespace
} // namespace orvane::encode
