// A .cue sheet as read here, one command a line:
//   FILE "GAME.BIN" BINARY        the file the following tracks are in
//   TRACK 02 MODE1/2352           AUDIO, MODE1/2048, MODE1/2352, MODE2/2336, MODE2/2352
//   INDEX 01 00:04:00             where the track starts in its file (mm:ss:ff,
//                                 75 frames a second); INDEX 00 starts its pregap
// PREGAP, POSTGAP, REM, CATALOG, TITLE and the like take no room in the files.
#include "CueSheet.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace orvane::images {

namespace fs = std::filesystem;

namespace {

// Larger files are refused before reading, so a big binary passed by mistake is never parsed line
// by line.
constexpr std::uintmax_t kMaxSheetBytes = 64 * 1024;

// One TRACK line: `file` indexes the FILE it came under, and times are in frames, with -1 for "not
// given".
struct Track {
    int number = 0;
    std::size_t file = 0;
    std::string mode;
    std::uint32_t sectorBytes = 2352;
    std::int64_t firstIndex = -1; // INDEX 00 or 01, whichever comes first, in frames
    // index1 is where the track's data starts. Its distance from firstIndex is the pregap stored
    // in the file.
    std::int64_t index1 = -1;
};

// A FILE line: the name as written, the path it resolved to, and its size (0 when the file wasn't
// found).
struct SheetFile {
    std::string named;
    fs::path found;
    std::uintmax_t bytes = 0;
    bool exists = false;
};

std::string Upper(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The file a sheet names, beside the sheet; sheets made on other systems
// often spell its case differently.
fs::path FindBeside(const fs::path& folder, const std::string& named, bool& exists) {
    // Backslashes become slashes, so a name written with that separator resolves as a subpath.
    // Three tries follow, each a regular file: the name below the folder, then its last component
    // beside the sheet, then a case-blind match.
    std::string name = named;
    std::replace(name.begin(), name.end(), '\\', '/');
    std::error_code ec;
    // As written (a path below the sheet's folder), then beside the sheet.
    if (!fs::path(name).is_absolute() && fs::is_regular_file(folder / name, ec)) {
        exists = true;
        return folder / name;
    }
    // When every try fails, this path is still returned for reporting, with exists false.
    const fs::path exact = folder / fs::path(name).filename();
    exists = fs::is_regular_file(exact, ec);
    if (exists)
        return exact;
    const std::string wanted = Upper(fs::path(name).filename().string());
    // A case-blind scan of the folder, or of the current directory when the sheet path has none. A
    // read error ends the scan quietly.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        if (Upper(it->path().filename().string()) == wanted && it->is_regular_file(ec)) {
            exists = true;
            return it->path();
        }
    }
    return exact;
}

// Converts mm:ss:ff to frames at 75 a second. "00:04:00" gives 300, and "01:02:03" gives 62*75+3 =
// 4653. Seconds of 60 or more and frames of 75 or more are refused; minutes are unbounded.
bool ParseTime(const std::string& text, std::int64_t& frames) {
    unsigned m = 0, s = 0, f = 0;
    char c1 = 0, c2 = 0;
    std::istringstream in(text);
    if (!(in >> m >> c1 >> s >> c2 >> f) || c1 != ':' || c2 != ':' || s >= 60 || f >= 75)
        return false;
    frames = (static_cast<std::int64_t>(m) * 60 + s) * 75 + f;
    return true;
}

} // namespace

// Returns the mode byte (1 or 2) of a raw sector whose first twelve bytes match the table, else 0.
// The caller must supply at least 16 bytes.
int RawSectorMode(const unsigned char* sector) {
    static const unsigned char sync[12] = {0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                           0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0};
    if (!std::equal(sync, sync + 12, sector))
        return 0;
    return sector[15] == 1 || sector[15] == 2 ? sector[15] : 0;
}

// Reads the sheet in one pass, collecting FILE, TRACK and INDEX lines; other commands are ignored
// and the first malformed line fails. It then describes the first non-audio track: its file, byte
// offset, sector count, disc address, and where the payload sits in each sector.
Result<DataTrack> ReadCueSheet(const std::string& cuePath) {
    const std::string& sheet = cuePath;
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(cuePath, ec);
    if (ec)
        return Failure(sheet + ": cannot be read: " + ec.message());
    if (size > kMaxSheetBytes)
        return Failure(sheet + ": not a cue sheet (larger than 64 KiB)");
    std::ifstream in(cuePath, std::ios::binary);
    if (!in)
        return Failure(sheet + ": cannot be read");
    const fs::path folder = fs::path(cuePath).parent_path();

    std::vector<SheetFile> files;
    std::vector<Track> tracks;
    std::string line;
    int lineNumber = 0;
    while (std::getline(in, line)) {
        ++lineNumber;
        // Drops the CR of CRLF line endings.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        std::istringstream words(line);
        std::string command;
        words >> command;
        command = Upper(command);
        const std::string where = sheet + ": line " + std::to_string(lineNumber) + ": ";
        if (command == "FILE") {
            std::string rest;
            std::getline(words, rest);
            // The name is the text between the first two quotes, so it may hold spaces. Without a
            // pair, the first word is taken.
            const std::size_t open = rest.find('"');
            const std::size_t close = open == std::string::npos ? open : rest.find('"', open + 1);
            std::string named;
            if (open != std::string::npos && close != std::string::npos) {
                named = rest.substr(open + 1, close - open - 1);
            } else {
                std::istringstream again(rest);
                again >> named;
            }
            if (named.empty())
                return Failure(where + "FILE names no file");
            SheetFile f;
            f.named = named;
            f.found = FindBeside(folder, named, f.exists);
            // A missing file is kept with size 0 and reported only if the returned data track
            // needs it.
            if (f.exists)
                f.bytes = fs::file_size(f.found, ec);
            files.push_back(std::move(f));
        } else if (command == "TRACK") {
            Track t;
            std::string mode;
            if (!(words >> t.number >> mode) || t.number < 1 || t.number > 99)
                return Failure(where + "a TRACK line must give a number from 1 to 99 and a mode");
            if (files.empty())
                return Failure(where + "track " + std::to_string(t.number) +
                               " comes before any FILE");
            // A track belongs to the most recent FILE.
            t.file = files.size() - 1;
            t.mode = Upper(mode);
            if (t.mode == "AUDIO" || t.mode == "MODE1/2352" || t.mode == "MODE2/2352")
                t.sectorBytes = 2352;
            else if (t.mode == "MODE1/2048")
                t.sectorBytes = 2048;
            else if (t.mode == "MODE2/2336")
                t.sectorBytes = 2336;
            else
                return Failure(where + "track " + std::to_string(t.number) + " has a mode (" +
                               mode + ") that is not read");
            tracks.push_back(std::move(t));
        } else if (command == "INDEX") {
            int number = -1;
            std::string time;
            std::int64_t frames = 0;
            if (tracks.empty() || !(words >> number >> time) || !ParseTime(time, frames))
                return Failure(where + "an INDEX line must follow a TRACK and give mm:ss:ff");
            Track& t = tracks.back();
            // firstIndex takes the first INDEX written, whatever its number. index1 is set only by
            // INDEX 01, and a repeated INDEX 01 overwrites it.
            if (t.firstIndex < 0)
                t.firstIndex = frames;
            if (number == 1)
                t.index1 = frames;
        }
    }
    if (tracks.empty())
        return Failure(sheet + ": not a cue sheet (no TRACK in it)");

    // The disc's address of each file's first sector: files follow each
    // other on the disc, each as long as its sectors.
    std::vector<std::uint64_t> fileDiscStart(files.size(), 0);
    // Each file starts where the previous one ends, counted in whole sectors. The size used is
    // that of the file's last track, or 2352 if it has none. A 2352000-byte first file puts the
    // second at sector 1000.
    for (std::size_t i = 0; i + 1 < files.size(); ++i) {
        std::uint32_t bytes = 2352;
        for (const Track& t : tracks)
            if (t.file == i)
                bytes = t.sectorBytes;
        fileDiscStart[i + 1] = fileDiscStart[i] + files[i].bytes / bytes;
    }
    // Only the first data track is returned. Audio tracks are skipped, and their files need not
    // exist.
    for (std::size_t k = 0; k < tracks.size(); ++k) {
        const Track& t = tracks[k];
        if (t.mode == "AUDIO")
            continue;
        const std::string track = "track " + std::to_string(t.number);
        const SheetFile& f = files[t.file];
        if (!f.exists)
            return Failure(sheet + ": " + track + "'s file " + f.named + " is missing");
        if (t.index1 < 0)
            return Failure(sheet + ": " + track + " has no INDEX 01");
        // Where the track starts in its file: earlier tracks of the same file
        // take their own sector sizes.
        std::uint64_t offset = 0;
        bool sameSizes = true;
        // Each earlier track of the same file adds the span from its first index to the next
        // track's first index, times its own sector size. A successor in another file adds
        // nothing. Example: audio from 0 and MODE1/2048 from 300 in one file give an offset of
        // 300*2352 = 705600.
        for (std::size_t j = 0; j < tracks.size(); ++j) {
            if (tracks[j].file != t.file)
                continue;
            // This covers every track of the file, later ones included. Only when all share one
            // size must the file be whole sectors.
            sameSizes = sameSizes && tracks[j].sectorBytes == t.sectorBytes;
            if (j >= k)
                continue;
            const Track& next = tracks[j + 1];
            const std::int64_t from = std::max<std::int64_t>(0, tracks[j].firstIndex);
            const std::int64_t to = next.file == t.file ? next.firstIndex : from;
            if (to > from)
                offset += static_cast<std::uint64_t>(to - from) * tracks[j].sectorBytes;
        }
        // Skips this track's own pregap, from its first index to INDEX 01, at its own sector size.
        if (t.index1 > t.firstIndex)
            offset += static_cast<std::uint64_t>(t.index1 - t.firstIndex) * t.sectorBytes;
        if (sameSizes && f.bytes % t.sectorBytes != 0)
            return Failure(sheet + ": " + track + "'s file " + f.named + " (" +
                           std::to_string(f.bytes) + " bytes) is not whole " +
                           std::to_string(t.sectorBytes) + "-byte sectors");
        // The track ends at the file's end, or earlier at the next track's first index when that
        // track is in the same file and lies past this INDEX 01.
        std::uint64_t end = f.bytes;
        if (k + 1 < tracks.size() && tracks[k + 1].file == t.file &&
            tracks[k + 1].firstIndex > t.index1)
            end = std::min<std::uint64_t>(
                end, offset + static_cast<std::uint64_t>(tracks[k + 1].firstIndex - t.index1) *
                                  t.sectorBytes);
        // A track under 17 whole sectors is refused.
        if (offset >= end || (end - offset) / t.sectorBytes < 17)
            return Failure(sheet + ": " + track + "'s file " + f.named + " is too short (" +
                           std::to_string(f.bytes) + " bytes) for the track it should hold");
        DataTrack d;
        d.number = t.number;
        d.file = f.found.string();
        d.fileStart = offset;
        d.sectors = (end - offset) / t.sectorBytes;
        // The disc address is the file's starting sector plus this track's offset in sectors.
        d.discStart = fileDiscStart[t.file] + offset / t.sectorBytes;
        d.sectorBytes = t.sectorBytes;
        // Byte within each sector where the payload starts. A MODE1/2048 sector is all payload, so
        // it gets 0.
        d.payloadOffset = t.mode == "MODE1/2352"   ? 16
                          : t.mode == "MODE2/2352" ? 24
                          : t.mode == "MODE2/2336" ? 8
                                                   : 0;
        return d;
    }
    return Failure(sheet + ": no data track (every track is audio)");
}

} // namespace orvane::images
