/*
 * Decides whether the arguments make one export or a batch, then runs it. A single movie writes
 * straight to the output paths through RunSingle. For a batch, CollectMovies expands folders, disc
 * images and archives into movies, and RunExport fails any later movie whose output names clash
 * with an earlier one. Two worker threads then take movie indices from a shared atomic counter and
 * export each movie into its own text buffer. Meanwhile the calling thread waits on a condition
 * variable for each outcome in argument order and prints it, so the printed order never depends on
 * which worker finishes first.
 */
#include "Batch.h"

#include "ExportOutput.h"
#include "MovieInputs.h"
#include "Progress.h"
#include "TextOutput.h"

#include "images/MovieSources.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <thread>

namespace orvane {

namespace fs = std::filesystem;

namespace {

// Each worker reports progress under its own slot number, from 0 up to one less than this count.
constexpr unsigned kBatchWorkers = 2;

// Any error, such as a missing path, counts as not a folder.
bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

// The extension is lowered byte by byte, so .VMD and .Vmd match too.
bool HasMovieExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".vmd";
}

// Adds the files below `folder` named *.vmd that `found` lacks (they do not
// start as movies), in path order with the others.
void AddMisnamedMovies(const std::string& folder, std::vector<images::FoundMovie>& found) {
    // Known movies are keyed by shown path, the same relative '/'-separated form built below, so
    // no file is added twice.
    std::set<std::string> known;
    for (const images::FoundMovie& m : found)
        known.insert(m.shownPath);
    const fs::path root(folder);
    std::error_code ec;
    // Folders that cannot be entered are skipped; any other error while opening or advancing the
    // walk ends it, and what was found so far is kept.
    fs::recursive_directory_iterator it(root, fs::directory_options::skip_permission_denied, ec);
    for (const fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
        // A separate error code lets the walk skip a file whose type cannot be read without
        // stopping.
        std::error_code typeError;
        if (!HasMovieExtension(it->path()) || !it->is_regular_file(typeError))
            continue;
        std::string shown = it->path().lexically_relative(root).generic_string();
        if (known.count(shown) == 0)
            found.push_back({it->path().string(), std::move(shown), {}, 0});
    }
    // The walk gives no particular order, so sorting by shown path places the added files among
    // the others.
    std::sort(found.begin(), found.end(),
              [](const images::FoundMovie& a, const images::FoundMovie& b) {
                  return a.shownPath < b.shownPath;
              });
}

std::string Line(const std::string& movie, const std::string& what) {
    return "orvane-export: " + movie + ": " + what;
}

// A note on a movie that exported, told apart from an error line.
std::string NoteLine(const std::string& movie, const std::string& what) {
    return "orvane-export: note: " + movie + ": " + what;
}

// Makes the folders a batch writes into (not the folders above them, which
// must exist, as for every output).
Result<> MakeOutputFolders(const ExportOptions& o) {
    for (const std::string& dir : o.outputs) {
        // An empty entry is an output that was not asked for.
        if (dir.empty())
            continue;
        if (auto outside = CheckOutputAgainstInputs(dir, {}); !outside)
            return outside;
        std::error_code ec;
        // Only the last folder is made, so a missing parent fails with the OS reason, while a
        // folder that already exists is accepted.
        fs::create_directory(dir, ec);
        if (ec)
            return SystemFailure(dir, "cannot be written", ec.value());
        // A path taken by something other than a folder is refused here.
        if (!IsFolder(dir))
            return Failure(dir + ": is not a folder (a batch writes one file per movie into it)");
    }
    return {};
}

int RunSingle(const ExportOptions& o, Progress& progress) {
    const std::string& path = o.movies.front();
    const std::string name = fs::path(path).filename().string();
    // The movie writes to the output options' own paths and to the usual text output, reporting
    // progress under slot 0 with its file name.
    const Result<ExportNotes> r = ExportMovie(
        path, o.outputs, o, TextOutput(), {},
        [&](std::int32_t done, std::int32_t total) { progress.Update(0, name, done, total); });
    progress.Done(0);
    const Result<> flushed = FinishTextOutput();
    // An export failure is reported alone and sets the exit code; a failure to finish the text
    // output is reported only after the notes of a movie that exported.
    if (!r) {
        progress.Say(Line(path, r.Error().Message()));
        return 1;
    }
    for (const std::string& note : *r)
        progress.Say(NoteLine(path, note));
    if (!flushed) {
        progress.Say("orvane-export: " + flushed.Error().Message());
        return 1;
    }
    return 0;
}

} // namespace

bool IsBatch(const ExportOptions& o) {
    // No arguments is not a batch, more than one always is, and a single argument is a batch only
    // when it is a folder or a disc image or archive.
    if (o.movies.size() != 1)
        return o.movies.size() > 1;
    const images::SourceKind kind = images::KindOfSource(o.movies.front());
    return kind == images::SourceKind::Folder || kind == images::SourceKind::Image;
}

std::vector<BatchMovie> CollectMovies(const std::vector<std::string>& arguments,
                                      std::vector<std::string>& errors) {
    std::vector<BatchMovie> movies;
    for (const std::string& arg : arguments) {
        const images::SourceKind kind = images::KindOfSource(arg);
        // Any other argument is taken as one movie file, named after its file name without the
        // extension.
        if (kind != images::SourceKind::Folder && kind != images::SourceKind::Image) {
            movies.push_back({arg, fs::path(arg).stem().string(), arg, 0});
            continue;
        }
        const Result<images::MovieList> found = images::FindMovies(arg);
        if (!found) {
            // A folder or image that cannot be searched adds one line, and the other arguments are
            // still collected.
            errors.push_back("orvane-export: " + found.Error().Message());
            continue;
        }
        for (const std::string& problem : found->problems)
            errors.push_back("orvane-export: " + problem);
        std::vector<images::FoundMovie> all = found->movies;
        // Only folders get the misnamed files added; inside images, only what FindMovies found is
        // used.
        if (kind == images::SourceKind::Folder)
            AddMisnamedMovies(arg, all);
        if (all.empty()) {
            errors.push_back(Line(arg, kind == images::SourceKind::Folder
                                           ? "the folder holds no .vmd movie"
                                           : "the disc image or archive holds no movie"));
            continue;
        }
        for (const images::FoundMovie& m : all)
            movies.push_back({m.name, images::OutputStem(m), m.shownPath, m.bytes});
    }
    return movies;
}

MovieOutputs BatchOutputs(const ExportOptions& o, const std::string& name) {
    const std::vector<OutputKind>& kinds = ExportOutputs();
    // There is one entry per output option, at the same index, and the batchSuffix of kind i names
    // output i, so ExportOutputs() must list the kinds in option order.
    MovieOutputs outputs(o.outputs.size());
    for (std::size_t i = 0; i < o.outputs.size(); ++i)
        if (!o.outputs[i].empty())
            outputs[i] =
                (fs::path(o.outputs[i]) / (name + std::string(kinds[i].batchSuffix))).string();
    return outputs;
}

int RunExport(const ExportOptions& o, Progress& progress) {
    if (!IsBatch(o))
        return RunSingle(o, progress);

    std::vector<std::string> errors;
    const std::vector<BatchMovie> movies = CollectMovies(o.movies, errors);
    // Collection errors already make the exit code 1, but the movies that were found are still
    // exported.
    int exitCode = errors.empty() ? 0 : 1;
    for (const std::string& e : errors)
        progress.Say(e);
    if (o.DecodesFrames()) {
        // If any folder cannot be made, the batch ends before any movie is exported.
        if (const Result<> made = MakeOutputFolders(o); !made) {
            progress.Say("orvane-export: " + made.Error().Message());
            return 1;
        }
    }

    // One outcome per movie, filled by a worker. `ready` tells the printing loop the outcome has
    // arrived, and `result` starts as a success with no notes.
    struct Outcome {
        bool ready = false;
        std::string text;
        Result<ExportNotes> result = ExportNotes();
    };
    std::vector<Outcome> outcomes(movies.size());
    // Two movies named alike would write the same outputs: the later ones fail.
    std::map<std::string, std::size_t> firstWithName;
    std::vector<std::optional<std::string>> clash(movies.size());
    for (std::size_t i = 0; i < movies.size(); ++i) {
        // The first movie with a name keeps it. A later movie with the same name gets a failure
        // naming the first one's path, but only when frames are decoded.
        const auto [it, added] = firstWithName.emplace(movies[i].name, i);
        if (!added && o.DecodesFrames())
            clash[i] =
                "its outputs would have the same names as those of " + movies[it->second].path;
    }

    // Two movies at a time keep both cores busy; their PNG frames need no more threads.
    ExportOptions each = o;
    each.pngThreads = 1;
    std::mutex mutex;
    std::condition_variable ready;
    std::atomic<std::size_t> next{0};
    auto work = [&](int slot) {
        // next++ hands each index to exactly one worker, so every movie is exported once and the
        // indices are taken in increasing order.
        for (std::size_t i = next++; i < movies.size(); i = next++) {
            Outcome outcome;
            if (clash[i]) {
                // A clashing movie fails without being opened and gets no text.
                outcome.result = Failure(*clash[i]);
            } else {
                // The movie's text goes into a buffer rather than the output, so the printing loop
                // can write it in argument order.
                std::ostringstream text;
                const std::string shown = fs::path(movies[i].shownPath).filename().string();
                outcome.result =
                    ExportMovie(movies[i].path, BatchOutputs(o, movies[i].name), each, text,
                                movies[i].path, [&](std::int32_t done, std::int32_t total) {
                                    progress.Update(slot, shown, done, total);
                                });
                progress.Done(slot);
                outcome.text = text.str();
            }
            outcome.ready = true;
            // The outcome is moved in under the mutex and all waiters are woken; the printing loop
            // checks only the index it is waiting for.
            std::lock_guard lock(mutex);
            outcomes[i] = std::move(outcome);
            ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    // No thread starts for an empty batch, and only one starts for a single movie.
    const unsigned count = std::min<unsigned>(kBatchWorkers, static_cast<unsigned>(movies.size()));
    for (unsigned w = 0; w < count; ++w)
        workers.emplace_back(work, static_cast<int>(w));

    // Text and messages in the order the movies were given.
    for (std::size_t i = 0; i < movies.size(); ++i) {
        Outcome outcome;
        {
            std::unique_lock lock(mutex);
            // Waiting on outcomes[i].ready under the lock lets later movies finish first while
            // their text still comes out in order.
            ready.wait(lock, [&] { return outcomes[i].ready; });
            outcome = std::move(outcomes[i]);
        }
        progress.Print(outcome.text);
        if (outcome.result) {
            for (const std::string& note : *outcome.result)
                progress.Say(NoteLine(movies[i].path, note));
        } else {
            progress.Say(Line(movies[i].path, outcome.result.Error().Message()));
            exitCode = 1;
        }
    }
    // Every outcome has been waited for, so each worker has finished its last movie and join only
    // collects the threads.
    for (std::thread& t : workers)
        t.join();
    // The text output is finished once, after every movie, and a failure there also makes the exit
    // code 1.
    if (const Result<> flushed = FinishTextOutput(); !flushed) {
        progress.Say("orvane-export: " + flushed.Error().Message());
        exitCode = 1;
    }
    return exitCode;
}

} // namespace orvane
