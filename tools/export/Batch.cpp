#include "Batch.h"

#include "ExportOutput.h"
#include "Progress.h"
#include "TextOutput.h"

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
#include <sstream>
#include <thread>

namespace orvane {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kBatchWorkers = 2;

bool IsFolder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool HasMovieExtension(const fs::path& p) {
    std::string ext = p.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext == ".vmd";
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
        if (dir.empty())
            continue;
        std::error_code ec;
        fs::create_directory(dir, ec);
        if (ec)
            return SystemFailure(dir, "cannot be written", ec.value());
        if (!IsFolder(dir))
            return Failure(dir + ": is not a folder (a batch writes one file per movie into it)");
    }
    return {};
}

int RunSingle(const ExportOptions& o, Progress& progress) {
    const std::string& path = o.movies.front();
    const std::string name = fs::path(path).filename().string();
    const Result<ExportNotes> r = ExportMovie(
        path, o.outputs, o, TextOutput(), {},
        [&](std::int32_t done, std::int32_t total) { progress.Update(0, name, done, total); });
    progress.Done(0);
    const Result<> flushed = FinishTextOutput();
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
    return o.movies.size() > 1 || (o.movies.size() == 1 && IsFolder(o.movies.front()));
}

std::vector<BatchMovie> CollectMovies(const std::vector<std::string>& arguments,
                                      std::vector<std::string>& errors) {
    std::vector<BatchMovie> movies;
    for (const std::string& arg : arguments) {
        if (!IsFolder(arg)) {
            movies.push_back({arg, fs::path(arg).stem().string()});
            continue;
        }
        std::vector<fs::path> found;
        std::error_code ec;
        for (fs::directory_iterator it(arg, ec), end; !ec && it != end; it.increment(ec)) {
            std::error_code typeError;
            if (HasMovieExtension(it->path()) && !it->is_directory(typeError))
                found.push_back(it->path());
        }
        if (ec) {
            errors.push_back(Line(arg, ec.message()));
            continue;
        }
        if (found.empty()) {
            errors.push_back(Line(arg, "the folder holds no .vmd movie"));
            continue;
        }
        std::sort(found.begin(), found.end());
        for (const fs::path& p : found)
            movies.push_back({p.string(), p.stem().string()});
    }
    return movies;
}

MovieOutputs BatchOutputs(const ExportOptions& o, const std::string& name) {
    const std::vector<OutputKind>& kinds = ExportOutputs();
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
    int exitCode = errors.empty() ? 0 : 1;
    for (const std::string& e : errors)
        progress.Say(e);
    if (o.DecodesFrames()) {
        if (const Result<> made = MakeOutputFolders(o); !made) {
            progress.Say("orvane-export: " + made.Error().Message());
            return 1;
        }
    }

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
        for (std::size_t i = next++; i < movies.size(); i = next++) {
            Outcome outcome;
            if (clash[i]) {
                outcome.result = Failure(*clash[i]);
            } else {
                std::ostringstream text;
                const std::string shown = fs::path(movies[i].path).filename().string();
                outcome.result =
                    ExportMovie(movies[i].path, BatchOutputs(o, movies[i].name), each, text,
                                movies[i].path, [&](std::int32_t done, std::int32_t total) {
                                    progress.Update(slot, shown, done, total);
                                });
                progress.Done(slot);
                outcome.text = text.str();
            }
            outcome.ready = true;
            std::lock_guard lock(mutex);
            outcomes[i] = std::move(outcome);
            ready.notify_all();
        }
    };
    std::vector<std::thread> workers;
    const unsigned count = std::min<unsigned>(kBatchWorkers, static_cast<unsigned>(movies.size()));
    for (unsigned w = 0; w < count; ++w)
        workers.emplace_back(work, static_cast<int>(w));

    // Text and messages in the order the movies were given.
    for (std::size_t i = 0; i < movies.size(); ++i) {
        Outcome outcome;
        {
            std::unique_lock lock(mutex);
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
    for (std::thread& t : workers)
        t.join();
    if (const Result<> flushed = FinishTextOutput(); !flushed) {
        progress.Say("orvane-export: " + flushed.Error().Message());
        exitCode = 1;
    }
    return exitCode;
}

} // namespace orvane
