/*
 * Builds test disc images from a folder. xorriso, in mkisofs mode, makes the ISO 9660 file system,
 * and for DiscKind::Iso that file is the result. Otherwise the ISO is cut into 2048-byte sectors,
 * each wrapped in a 2352-byte raw sector with a header. These are written with silent audio tracks
 * before and after into one .bin file or one per track, and the path of a cue sheet describing
 * them is returned. The data sectors' addresses and the file system's extents both start after the
 * audio that precedes them.
 */
#include "DiscImages.h"

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace orvane::testing {

namespace fs = std::filesystem;

namespace {

// Bytes of user data per sector, and bytes per raw sector.
constexpr std::size_t kDataBytes = 2048;
constexpr std::size_t kRawBytes = 2352;
// A disc's addresses count from 00:02:00: the first 150 sectors are the lead-in's.
constexpr std::uint32_t kLeadInSectors = 150;

// Runs xorriso with `args`; its messages go to `log`, quoted in the failure.
void RunXorriso(const std::vector<std::string>& args, const fs::path& log) {
    // raw points into the strings held in argv, which must outlive the spawn.
    std::vector<std::string> argv{"xorriso"};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    for (std::string& a : argv)
        raw.push_back(a.data());
    // posix_spawn needs an argument list ending in a null pointer.
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin comes from /dev/null so xorriso cannot wait for input. stdout goes to the log, and
    // stderr is a copy of stdout.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    // posix_spawnp searches PATH and returns an error number instead of setting errno.
    const int failed = posix_spawnp(&pid, "xorriso", &actions, nullptr, raw.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0)
        throw std::runtime_error("xorriso cannot be started (is it installed?)");
    int status = 0;
    // Repeats until waitpid reports the child.
    while (::waitpid(pid, &status, 0) < 0) {
    }
    // A signal or a nonzero exit fails the call, with the log text in the message.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        throw std::runtime_error("xorriso failed: " + text.str());
    }
}

std::uint8_t Bcd(std::uint32_t n) {
    // Packs two decimal digits into one byte: 42 becomes 0x42.
    return static_cast<std::uint8_t>(((n / 10) << 4) | (n % 10));
}

// One raw data sector at `lba`: sync pattern, address, mode, then the 2048
// bytes at the place the mode puts them. The error detection and correction
// bytes are left zero: readers of disc images do not check them.
std::array<std::uint8_t, kRawBytes> RawSector(std::uint32_t lba, DiscKind kind,
                                              const std::uint8_t* data) {
    std::array<std::uint8_t, kRawBytes> s{};
    // Sync pattern: byte 0 and byte 11 stay zero, with ten 0xFF bytes between them.
    for (std::size_t i = 1; i <= 10; ++i)
        s[i] = 0xff;
    // For example, lba 16 becomes frame 166, giving 00:02:16 (minutes, seconds, then frames at 75
    // a second).
    const std::uint32_t frame = lba + kLeadInSectors;
    s[12] = Bcd(frame / (75 * 60));
    s[13] = Bcd(frame / 75 % 60);
    s[14] = Bcd(frame % 75);
    if (kind == DiscKind::Mode1Raw) {
        s[15] = 1;
        // Mode 1 puts the 2048 data bytes right after the 16-byte header.
        std::copy(data, data + kDataBytes, s.begin() + 16);
    } else {
        s[15] = 2;
        // Form 1 subheader, twice: file 0, channel 0, submode "data", coding 0.
        s[18] = s[22] = 0x08;
        std::copy(data, data + kDataBytes, s.begin() + 24);
    }
    return s;
}

// The same minute, second and frame split without the lead-in, in decimal: 4500 gives "01:00:00".
std::string Msf(std::uint32_t sectors) {
    char text[16];
    std::snprintf(text, sizeof text, "%02u:%02u:%02u", sectors / (75 * 60), sectors / 75 % 60,
                  sectors % 75);
    return text;
}

std::ofstream OpenOut(const fs::path& path) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error(path.string() + ": cannot be written");
    return out;
}

void WriteSilence(std::ofstream& out, std::uint32_t sectors) {
    const std::vector<char> zero(kRawBytes, 0);
    for (std::uint32_t i = 0; i < sectors; ++i)
        out.write(zero.data(), static_cast<std::streamsize>(zero.size()));
}

} // namespace

std::uint64_t RawSectorOffset(std::uint32_t lba) {
    // A byte offset into a raw image whose first sector is sector 0.
    return static_cast<std::uint64_t>(lba) * kRawBytes;
}

fs::path MakeDisc(const fs::path& folder, const fs::path& outDir, const std::string& stem,
                  const DiscLayout& layout) {
    fs::create_directories(outDir);
    // For example, two audio tracks of 300 sectors put the data track at sector 600.
    const std::uint32_t dataStart =
        static_cast<std::uint32_t>(layout.audioTracksBefore) * layout.audioTrackSectors;
    const fs::path iso = outDir / (stem + ".iso");
    std::vector<std::string> args{"-as",        "mkisofs", "-quiet",       "-o",
                                  iso.string(), "-V",      layout.volumeId};
    if (layout.joliet)
        args.push_back("-J");
    if (!layout.rockRidge)
        args.push_back("--norock");
    if (dataStart > 0) {
        // A later session's addressing: the file system's extents count from
        // the disc's start, where the data track lies after the audio.
        args.push_back("-C");
        // "0,600" makes mkisofs write extents as if the session began at sector 600.
        args.push_back("0," + std::to_string(dataStart));
    }
    args.push_back(folder.string());
    RunXorriso(args, outDir / (stem + ".xorriso.log"));
    // Reached only when xorriso succeeded; on failure the log stays for the message.
    fs::remove(outDir / (stem + ".xorriso.log"));
    if (layout.kind == DiscKind::Iso)
        return iso;

    std::ifstream in(iso, std::ios::binary);
    std::vector<std::uint8_t> data((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
    in.close();
    // Only the raw images and cue sheet remain afterwards.
    fs::remove(iso);
    // Rounds up to whole sectors with zero padding: 5000 bytes becomes 6144.
    data.resize((data.size() + kDataBytes - 1) / kDataBytes * kDataBytes);
    const auto dataSectors = static_cast<std::uint32_t>(data.size() / kDataBytes);

    const int tracks = layout.audioTracksBefore + 1 + layout.audioTracksAfter;
    const int dataTrack = layout.audioTracksBefore + 1;
    const char* mode = layout.kind == DiscKind::Mode1Raw ? "MODE1/2352" : "MODE2/2352";
    std::ostringstream cue;
    std::ofstream bin;
    std::uint32_t fileSector = 0; // where the track starts in its .bin
    for (int t = 1; t <= tracks; ++t) {
        char number[16];
        std::snprintf(number, sizeof number, "%02d", t);
        // One file per track, or a single file opened at track 1 and shared by every track.
        if (layout.filePerTrack || t == 1) {
            const std::string name =
                layout.filePerTrack ? stem + "-" + number + ".bin" : stem + ".bin";
            bin = OpenOut(outDir / name);
            cue << "FILE \"" << name << "\" BINARY\n";
            fileSector = 0;
        }
        cue << "  TRACK " << number << ' ' << (t == dataTrack ? mode : "AUDIO") << '\n';
        // INDEX 01 is the track's start within its current file, so each per-track file gives
        // 00:00:00.
        cue << "    INDEX 01 " << Msf(fileSector) << '\n';
        if (t == dataTrack) {
            for (std::uint32_t i = 0; i < dataSectors; ++i) {
                const auto sector =
                    RawSector(dataStart + i, layout.kind, data.data() + i * kDataBytes);
                bin.write(reinterpret_cast<const char*>(sector.data()), kRawBytes);
            }
            fileSector += dataSectors;
        } else {
            WriteSilence(bin, layout.audioTrackSectors);
            fileSector += layout.audioTrackSectors;
        }
        // A failed write leaves the stream bad, and this turns that into an error.
        if (!bin)
            throw std::runtime_error(stem + ".bin: cannot be written");
    }
    // Flushes the last .bin before the cue sheet is written.
    bin.close();
    const fs::path cuePath = outDir / (stem + ".cue");
    std::ofstream cueOut = OpenOut(cuePath);
    cueOut << cue.str();
    if (!cueOut)
        throw std::runtime_error(cuePath.string() + ": cannot be written");
    return cuePath;
}

} // namespace orvane::testing
