/*
 * Implements --list. RunList collects the movies and fills one Row per movie from its header alone
 * through ReadRow. It then prints either one JSON object per line or an aligned table. Collection
 * errors and a failed flush are said after the listing, and any of them, or any unreadable row,
 * makes the exit code 1.
 */
#include "MovieTable.h"

#include "Batch.h"
#include "MovieJson.h"
#include "Progress.h"
#include "ShownText.h"
#include "TextOutput.h"

#include "container/MovieErrors.h"
#include "container/MovieFile.h"
#include "container/MovieTiming.h"
#include "container/TVMD.h"
#include "container/VmdLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <sstream>

namespace orvane {

namespace {

// When error is set, format and json are left empty.
struct Row {
    std::string name;  // what was opened
    std::string shown; // the path the table shows
    std::uint64_t bytes = 0;
    std::optional<std::string> error;  // why it cannot be read
    std::array<std::string, 4> format; // frames, duration, picture, sound
    std::string json;                  // the format's JSON members
};

// The sound as orvane-encode's --sound names its layouts, with its rate.
std::string SoundText(const TVMD& movie) {
    if (!movie.HasSound())
        return "none";
    const SoundShape& sound = movie.Facts().Sound;
    const std::string bits = std::to_string(sound.bitsPerSample);
    const std::string layout =
        sound.interleaved ? "interleaved" + bits : (sound.stereo ? "stereo" : "mono") + bits;
    return std::to_string(movie.GetSampleRate()) + " Hz " + layout;
}

// "m:ss.t"
std::string DurationText(double seconds) {
    // The value is rounded to tenths and then split up: 125.26 s is 1253 tenths, which gives 2
    // minutes, 125 % 60 = 5 seconds and 3 tenths, so "2:05.3". Minutes are not wrapped into hours.
    const long tenths = std::lround(seconds * 10);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld.%ld", tenths / 600, tenths / 10 % 60, tenths % 10);
    return text;
}

void ReadRow(Row& row) {
    try {
        // A byte count of 0 from collection means the size is unknown, so the file is opened to
        // measure it. If the open fails, the count stays 0.
        if (row.bytes == 0) {
            MovieFile file;
            if (file.Open(row.name))
                row.bytes = file.Size();
        }
        TVMD movie(row.name);
        if (!movie.LoadHeader()) {
            row.error = movie.LoadError();
            return;
        }
        const FrameRate rate = MovieFrameRate(movie.Facts());
        row.format = {std::to_string(movie.GetFrameCount()),
                      DurationText(static_cast<double>(movie.GetFrameCount()) / rate.PerSecond()),
                      std::to_string(movie.HeaderU16(vmd::kWidth)) + "x" +
                          std::to_string(movie.HeaderU16(vmd::kHeight)),
                      SoundText(movie)};
        row.json = MovieJsonFields(movie);
    } catch (const std::exception& e) {
        row.error = DescribeMovieError(e);
    }
}

// file, path and bytes are always present; an unreadable movie gets "error" in place of the format
// members.
void PrintJson(std::ostream& out, const Row& row) {
    out << "{\"file\": " << JsonString(row.name) << ", \"path\": " << JsonString(row.shown)
        << ", \"bytes\": " << row.bytes << ", ";
    if (row.error)
        out << "\"error\": " << JsonString(*row.error) << "}\n";
    else
        out << row.json << "}\n";
}

// Columns: path, frames, duration, picture, bytes, sound, numbers
// right-aligned; a movie that cannot be read has its reason after its path.
void PrintTable(std::ostream& out, const std::vector<Row>& rows) {
    using Line = std::array<std::string, 6>;
    // lines[0] is the heading, so lines[i] belongs to rows[i - 1].
    std::vector<Line> lines{{"PATH", "FRAMES", "DURATION", "PICTURE", "BYTES", "SOUND"}};
    for (const Row& row : rows) {
        const std::string shown = ShownText(row.shown);
        if (row.error)
            lines.push_back({shown, ShownText(*row.error)});
        else
            lines.push_back({shown, row.format[0], row.format[1], row.format[2],
                             std::to_string(row.bytes), row.format[3]});
    }
    // An unreadable row adds only to the path column's width, so its long reason does not widen
    // the FRAMES column.
    std::array<std::size_t, 6> width{};
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (std::size_t c = 0; c < width.size(); ++c)
            if (!(i > 0 && rows[i - 1].error && c > 0))
                width[c] = std::max(width[c], lines[i][c].size());
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& line = lines[i];
        std::string text = line[0];
        // The reason follows the padded path and two spaces, with no further padding.
        if (i > 0 && rows[i - 1].error) {
            text += std::string(width[0] - line[0].size(), ' ') + "  " + line[1];
        } else {
            for (std::size_t c = 1; c < line.size(); ++c) {
                const std::string pad(width[c] - line[c].size(), ' ');
                // Frames, duration and bytes are padded on the left. The other columns are padded
                // on the right, except the last, so lines carry no trailing spaces. Column 1 also
                // adds the path's padding before its two-space gap.
                const bool number = c == 1 || c == 2 || c == 4;
                text += std::string(c == 1 ? width[0] - line[0].size() : 0, ' ') + "  ";
                text += number ? pad + line[c] : line[c] + (c + 1 == line.size() ? "" : pad);
            }
        }
        out << text << "\n";
    }
}

} // namespace

int RunList(const ExportOptions& o, Progress& progress) {
    std::vector<std::string> errors;
    const std::vector<BatchMovie> movies = CollectMovies(o.movies, errors);
    // One folder or image: paths below it; otherwise what each is opened as.
    const bool oneSource = o.movies.size() == 1;
    std::vector<Row> rows;
    for (const BatchMovie& m : movies) {
        Row row;
        row.name = m.path;
        // With a single source, the path shown is relative to that source; otherwise it is the
        // path each movie was opened as.
        row.shown = oneSource ? m.shownPath : m.path;
        row.bytes = m.bytes;
        ReadRow(row);
        rows.push_back(std::move(row));
    }
    std::ostream& out = TextOutput();
    if (o.json) {
        for (const Row& row : rows)
            PrintJson(out, row);
    } else {
        PrintTable(out, rows);
    }
    int exitCode = errors.empty() ? 0 : 1;
    for (const Row& row : rows)
        exitCode = row.error ? 1 : exitCode;
    if (const Result<> flushed = FinishTextOutput(); !flushed) {
        errors.push_back("orvane-export: " + flushed.Error().Message());
        exitCode = 1;
    }
    // Errors are said only after the whole listing has been written.
    for (const std::string& e : errors)
        progress.Say(e);
    return exitCode;
}

} // namespace orvane
