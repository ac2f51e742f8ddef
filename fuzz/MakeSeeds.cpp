// Writes the fuzzers' seed corpora with the movie writer: small, well-formed
// inputs that reach every kind of part, sound layout, video method and
// packing, so that the fuzzers start from the format rather than from noise.
//   orvane_fuzz_seeds DIR   ->  DIR/fuzz_movie/, DIR/fuzz_unpack_lz/, DIR/fuzz_video_part/,
//                               DIR/fuzz_subtitles/, DIR/fuzz_image/
#include "DiscImages.h"
#include "HostileSubtitles.h"
#include "OutputFile.h"
#include "PackLZ.h"
#include "TempFile.h"
#include "VariedMovies.h"
#include "VideoEncoder.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;

// Counts every failed seed write or image build. main turns any nonzero count into exit status 1,
// but only after all targets are written, so one failure does not stop the other seeds.
int failures = 0;

// Reports a failed write on stderr and counts it instead of stopping, so the remaining seeds are
// still written.
void Save(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    if (const orvane::Result<> written = orvane::WriteWholeFile((dir / name).string(), bytes);
        !written) {
        std::fprintf(stderr, "orvane_fuzz_seeds: %s\n", written.Error().Message().c_str());
        ++failures;
    }
}

// Builds a fuzz_unpack_lz input: the two leading bytes that fuzzer reads as its destination size,
// then the packed stream.
Bytes WithDestSize(std::uint16_t destSize, const Bytes& stream) {
    Bytes out;
    AppendU16(out, destSize);
    Append(out, stream);
    return out;
}

void MovieSeeds(const fs::path& dir) {
    for (const NamedMovie& m : VariedMovies())
        Save(dir, m.name + ".vmd", m.bytes);
}

// Each of the four inputs is packed in both LZ modes, and each packing is saved twice, so the
// fuzzer starts from both complete and cut-off output.
void UnpackSeeds(const fs::path& dir) {
    const Picture pic = Scene(40, 20, 5);
    // Large enough for the unpacker's fast path, which stays a few kilobytes
    // away from the end of the stream.
    const Picture large = Scene(160, 40, 7);
    // Repeated words give the packer short-distance back-references to find.
    Bytes text;
    for (const char* s = "the quick brown fox jumps over the lazy dog, the lazy dog sleeps "; *s;
         ++s) {
        text.push_back(static_cast<std::uint8_t>(*s));
    }
    Bytes runs(600, 0x41); // long overlapping matches
    // Every seventh byte from 300 on breaks the run, so the second half is not one pure repeat.
    for (std::size_t i = 300; i < runs.size(); i += 7)
        runs[i] = 0x42;

    // Points at the bytes instead of holding them; the pictures and buffers above outlive the
    // loop.
    struct Input {
        const char* name;
        const Bytes* data;
    };
    for (const Input& in : {Input{"picture", &pic.pixels}, Input{"large_picture", &large.pixels},
                            Input{"text", &text}, Input{"runs", &runs}}) {
        for (LZMode mode : {LZMode::Plain, LZMode::Extended}) {
            const std::string tag =
                std::string(in.name) + (mode == LZMode::Plain ? "_plain" : "_extended");
            const Bytes stream = PackLZ(*in.data, mode);
            // The unpacked length, narrowed to 16 bits because the fuzzer's destination size field
            // has only two bytes.
            const auto size = static_cast<std::uint16_t>(in.data->size());
            // The first destination is 272 bytes past the data; for runs that is 600 + 272 = 872,
            // so the whole output fits. The short one is 600 / 3 = 200, so the unpacker must stop
            // at the destination's end.
            Save(dir, tag + ".lz", WithDestSize(static_cast<std::uint16_t>(size + 272), stream));
            Save(dir, tag + "_short_dest.lz",
                 WithDestSize(static_cast<std::uint16_t>(size / 3), stream));
        }
    }
    // A literals-only stream has no matches at all; it gets a fixed 200-byte destination.
    LZOptions literals;
    literals.literalsOnly = true;
    Save(dir, "literals_only.lz", WithDestSize(200, PackLZ(text, LZMode::Plain, literals)));
}

// Encodes the change between two 32x16 scenes with three video methods times three packings (none,
// plain, extended), nine seeds in all. Each seed is led by the 12-byte scene header that
// fuzz_video_part reads.
void VideoPartSeeds(const fs::path& dir) {
    constexpr int kW = 32;
    constexpr int kH = 16;
    const Picture before = Scene(kW, kH, 0);
    const Picture now = Scene(kW, kH, 6);
    // Falls back to the whole picture when ChangedRect finds no difference, so a rectangle is
    // always available.
    const Rect rect = ChangedRect(before, now).value_or(Rect::Whole(now));
    for (VideoMethod method :
         {VideoMethod::LineRuns, VideoMethod::Raw, VideoMethod::LineRunsWithSubRuns}) {
        for (std::optional<LZMode> packing :
             {std::optional<LZMode>{}, std::optional<LZMode>{LZMode::Plain},
              std::optional<LZMode>{LZMode::Extended}}) {
            const Bytes video = EncodeVideo(method, now, rect, &before, packing);
            Bytes input;
            // Width and height are stored minus one because the fuzzer adds one back: 32 is stored
            // as 31.
            input.push_back(kW - 1);
            input.push_back(kH - 1);
            AppendU16(input, rect.left);
            AppendU16(input, rect.top);
            AppendU16(input, static_cast<std::uint16_t>(rect.Width()));
            AppendU16(input, static_cast<std::uint16_t>(rect.Height()));
            // Unpack buffer size: the frame area plus 512, that is 32 * 16 + 512 = 1024.
            AppendU16(input, static_cast<std::uint16_t>(kW * kH + 512));
            Append(input, video);
            // Named by the method's numeric value with the packing appended, as in
            // methodN_extendedlz.part.
            std::string name = "method" + std::to_string(static_cast<int>(method));
            if (packing)
                name += *packing == LZMode::Plain ? "_plainlz" : "_extendedlz";
            Save(dir, name + ".part", input);
        }
    }
}

// Subtitle files, led by the byte that picks the format: '0' SubRip, '1' ASS,
// '2' SubRip for the parser alone; the hostile ones are refused by the limits.
void SubtitleSeeds(const fs::path& dir) {
    // Each text begins with its format byte, so the leading '0' or '1' belongs to the seed, not to
    // the subtitle file. The oddities file has CRLF line ends, a period in one time, a cue without
    // a number and overlapping times; bad_line has a stray line after a cue.
    const std::vector<std::pair<const char*, std::string>> files = {
        {"plain.srt", "0"
                      "1\n00:00:00,500 --> 00:00:01,000\nBonjour\n\n"
                      "2\n00:00:01,000 --> 00:00:02,500\nTwo\nlines\n"},
        {"oddities.srt", "0"
                         "\xEF\xBB\xBF"
                         "1\r\n00:00:00.000 --> 01:02:03,004\r\n"
                         "<i>Été</i> <b>Лето</b> <font color=\"#ff8000\">Καλοκαίρι</font>\r\n"
                         "\r\n00:00:00,100 --> 00:00:00,900\r\nno number, overlapping"},
        {"bad_line.srt", "0"
                         "1\n00:00:01,000 --> 00:00:02,000\nok\n\nwhat is this\n"},
        {"styled.ass",
         "1"
         "[Script Info]\nScriptType: v4.00+\nPlayResX: 320\nPlayResY: 200\n\n"
         "[V4+ Styles]\nFormat: Name, Fontname, Fontsize, PrimaryColour, SecondaryColour, "
         "OutlineColour, BackColour, Bold, Italic, Underline, StrikeOut, ScaleX, ScaleY, "
         "Spacing, Angle, BorderStyle, Outline, Shadow, Alignment, MarginL, MarginR, MarginV, "
         "Encoding\nStyle: Default,DejaVu Sans,16,&H00FFFFFF,&H000000FF,&H00000000,&H00000000,"
         "0,0,0,0,100,100,0,0,1,1,0,2,10,10,10,1\n\n[Events]\nFormat: Layer, Start, End, "
         "Style, Name, MarginL, MarginR, MarginV, Effect, Text\n"
         "Dialogue: 0,0:00:00.00,0:00:02.00,Default,,0,0,0,,{\\pos(160,40)}Placed\n"
         "Dialogue: 0,0:00:01.00,0:00:03.00,Default,,0,0,0,,{\\b1\\c&H00FF00&}Bold\\Ngreen\n"},
    };
    // Files past the limits, small enough for a seed: each must be refused.
    for (const HostileSubtitle& h : HostileSubtitles()) {
        // Hostile files over 64 KiB are skipped to keep seeds small. The others get format byte
        // '1' if the name ends in .ass and '0' otherwise.
        if (h.text.size() > 64 * 1024)
            continue;
        const char format = h.name.ends_with(".ass") ? '1' : '0';
        const std::string text = format + h.text;
        Save(dir, "hostile_" + h.name, Bytes(text.begin(), text.end()));
    }
    for (const auto& [name, text] : files) {
        Save(dir, name, Bytes(text.begin(), text.end()));
        // Each SubRip seed is saved again with '2' first. That byte has bit 0 clear, so it stays
        // SubRip, and bit 1 set, so the fuzzer stops after the parser.
        if (text[0] == '0') { // the same file for the parser alone
            Bytes parserOnly(text.begin(), text.end());
            parserOnly[0] = '2';
            Save(dir, "parser_" + std::string(name), parserOnly);
        }
    }
}

// Images led by the byte that picks their kind: an ISO image with Rock Ridge
// and Joliet names, the same as a raw MODE1 .bin, and a tar; each holds one
// small movie.
void ImageSeeds(const fs::path& dir) {
    // A scratch folder inside the output directory holds the files to put on the discs; it is
    // removed once the discs are read.
    const fs::path work = dir / "work";
    std::vector<NamedMovie> movies = VariedMovies();
    // Picks the smallest movie so every image stays small. The same movie goes onto both discs and
    // into the tar, and VariedMovies must not be empty, since front() is read first.
    const NamedMovie* smallest = &movies.front();
    for (const NamedMovie& m : movies)
        if (m.bytes.size() < smallest->bytes.size())
            smallest = &m;
    std::error_code folderError;
    // An error making the folder is ignored here; it then shows up as a failed Save just below.
    fs::create_directories(work / "files" / "MOVIES", folderError);
    Save(work / "files" / "MOVIES", "INTRO.VMD", smallest->bytes);
    // An exception from building or reading a disc is reported and counted like a failed Save, and
    // the work folder is still removed afterwards.
    try {
        const std::vector<std::pair<const char*, DiscKind>> kinds = {{"iso", DiscKind::Iso},
                                                                     {"bin", DiscKind::Mode1Raw}};
        for (std::size_t i = 0; i < kinds.size(); ++i) {
            DiscLayout layout;
            layout.kind = kinds[i].second;
            const fs::path made = MakeDisc(work / "files", work, "seed", layout);
            // For the raw kind, the file read is seed.bin in the work folder, not the path
            // MakeDisc returned.
            const fs::path file = layout.kind == DiscKind::Iso ? made : work / "seed.bin";
            Bytes bytes = ReadWholeFile(file.string());
            // Prepends the kind byte the image fuzzer reads: 0 for the ISO and 1 for the .bin,
            // matching its order .iso, .bin, .zip, .tar.
            bytes.insert(bytes.begin(), static_cast<std::uint8_t>(i));
            Save(dir, std::string("disc.") + kinds[i].first, bytes);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "orvane_fuzz_seeds: %s\n", e.what());
        ++failures;
    }
    std::error_code ec;
    fs::remove_all(work, ec);
    // A tar holding the movie, for the archive reader: one ustar header
    // (name at 0, octal size at 124, checksum at 148, type at 156, "ustar" at
    // 257), the data padded to 512 bytes, two empty blocks.
    Bytes tar(512, 0);
    const std::string name = "MOVIES/INTRO.VMD";
    std::copy(name.begin(), name.end(), tar.begin());
    // Octal fields are zero-padded and keep their NUL inside the field, so a 12-byte field gets 11
    // digits.
    std::snprintf(reinterpret_cast<char*>(&tar[100]), 8, "%07o", 0644);
    std::snprintf(reinterpret_cast<char*>(&tar[124]), 12, "%011o",
                  static_cast<unsigned>(smallest->bytes.size()));
    std::snprintf(reinterpret_cast<char*>(&tar[136]), 12, "%011o", 0u);
    tar[156] = '0';
    // The magic and version must be in place before the sum, because the checksum covers every
    // header byte.
    std::copy_n("ustar\00000", 8, tar.begin() + 257);
    // While the sum is taken, the checksum field counts as eight spaces, as ustar requires.
    std::fill_n(tar.begin() + 148, 8, ' ');
    unsigned sum = 0;
    for (std::uint8_t b : tar)
        sum += b;
    // Six octal digits and a NUL, leaving the field's last byte a space. The largest possible sum,
    // 512 * 255 = 130560, fits in six octal digits.
    std::snprintf(reinterpret_cast<char*>(&tar[148]), 8, "%06o", sum);
    tar.insert(tar.end(), smallest->bytes.begin(), smallest->bytes.end());
    // Pads the data to a 512-byte boundary and adds two zero blocks. For example, a header plus a
    // 1000-byte movie is 1512 bytes, rounded up to 1536, then 2560.
    tar.resize((tar.size() + 511) / 512 * 512 + 1024, 0);
    // Kind byte 3 makes the image fuzzer take the rest as a tar.
    tar.insert(tar.begin(), 3);
    Save(dir, "archive.tar", tar);
}

} // namespace

// Makes one subfolder per fuzzer and fills it. A folder that cannot be made ends the run at once
// with status 1, while failed seed writes only affect the final status.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    const std::vector<std::pair<const char*, void (*)(const fs::path&)>> targets = {
        {"fuzz_movie", MovieSeeds},
        {"fuzz_unpack_lz", UnpackSeeds},
        {"fuzz_video_part", VideoPartSeeds},
        {"fuzz_subtitles", SubtitleSeeds},
        {"fuzz_image", ImageSeeds}};
    for (const auto& [name, make] : targets) {
        std::error_code ec;
        fs::create_directories(root / name, ec);
        if (ec) {
            std::fprintf(stderr, "orvane_fuzz_seeds: %s: %s\n", (root / name).string().c_str(),
                         ec.message().c_str());
            return 1;
        }
        make(root / name);
    }
    return failures == 0 ? 0 : 1;
}
