#include "Batch.h"

#include "Progress.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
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

// Makes the folders a batch writes into; an empty string or the reason.
std::string MakeOutputFolders(const ExportOptions& o) {
    for (const std::string* dir : {&o.videoPath, &o.audioPath, &o.pngDir, &o.gifPath, &o.statsPath,
                                   &o.webmPath, &o.webpPath}) {
        if (dir->empty())
            continue;
        std::error_code ec;
        fs::create_directories(*dir, ec);
        if (ec)
            return Line(*dir, ec.message());
        if (!IsFolder(*dir))
            return Line(*dir, "is not a folder (a batch writes one file per movie into it)");
    }
    return {};
}

int RunSingle(const ExportOptions& o, Progress& progress) {
    const std::string& path = o.movies.front();
    const MovieOutputs outputs{o.videoPath, o.audioPath, o.pngDir,  o.gifPath,
                               o.statsPath, o.webmPath,  o.webpPath};
    const std::string name = fs::path(path).filename().string();
    const MovieExportResult r =
        ExportMovie(path, outputs, o, std::cout, {}, [&](std::int32_t done, std::int32_t total) {
            progress.Update(0, name, done, total);
        });
    progress.Done(0);
    std::cout.flush();
    for (const std::string& note : r.notes)
        progress.Say(NoteLine(path, note));
    if (!r.ok) {
        progress.Say(Line(path, r.error));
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
    auto in = [&](const std::string& dir, const std::string& suffix) {
        return dir.empty() ? std::string() : (fs::path(dir) / (name + suffix)).string();
    };
    return {in(o.videoPath, ".rgb"), in(o.audioPath, ".wav"),   in(o.pngDir, ""),
            in(o.gifPath, ".gif"),   in(o.statsPath, ".jsonl"), in(o.webmPath, ".webm"),
            in(o.webpPath, ".webp")};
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
        if (const std::string why = MakeOutputFolders(o); !why.empty()) {
            progress.Say(why);
            return 1;
        }
    }

    struct Outcome {
        bool ready = false;
        std::string text;
        MovieExportResult result;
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
                outcome.result.ok = false;
                outcome.result.error = *clash[i];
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
        for (const std::string& note : outcome.result.notes)
            progress.Say(NoteLine(movies[i].path, note));
        if (!outcome.result.ok) {
            progress.Say(Line(movies[i].path, outcome.result.error));
            exitCode = 1;
        }
    }
    for (std::thread& t : workers)
        t.join();
    return exitCode;
}

} // namespace orvane
