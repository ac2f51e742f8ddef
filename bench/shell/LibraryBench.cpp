// The library of a 200-movie folder: the first screenful of thumbnails made
// from nothing (an empty cache: every one on screen decoded, the visible ones
// first, on every core), and a second opening, every thumbnail of the 200
// taken from the cache. The goals: the first screenful within a second, the
// second opening whole within half a second.
//
// The 200 movies are 320 x 200, 90 frames with sound, hard links to one file
// (so the file's pages stay cached: this measures the decoding and the cache,
// not the disc).
#include "LibraryView.h"
#include "StudyMovie.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTemporaryDir>
#include <QTest>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>

#include <string>

namespace {

constexpr int kMovies = 200;

struct Library {
    QTemporaryDir root;
    std::string folder;
    Library() {
        folder = root.filePath(QStringLiteral("movies")).toStdString();
        QDir().mkpath(QString::fromStdString(folder));
        orvane::testing::StudyMovieSpec spec;
        spec.frames = 90;
        spec.width = 320;
        spec.height = 200;
        spec.sliceSize = 1470;
        spec.distinctSlices = 8;
        const auto bytes = orvane::testing::BuildStudyMovie(spec);
        const std::string first = folder + "/MOVIE000.VMD";
        QFile out(QString::fromStdString(first));
        if (!out.open(QIODevice::WriteOnly) ||
            out.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size()))
            throw std::runtime_error("cannot write " + first);
        out.close();
        for (int i = 1; i < kMovies; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/MOVIE%03d.VMD", i);
            if (::link(first.c_str(), (folder + name).c_str()) != 0)
                throw std::runtime_error("cannot link " + folder + name);
        }
    }
};

Library& TheLibrary() {
    static Library library;
    return library;
}

void UseCache(const QString& path) {
    qputenv("XDG_CACHE_HOME", path.toLocal8Bit());
}

// Indices of the movies the grid shows on screen.
bool ScreenfulReady(const orvane::LibraryView& view, int& shown) {
    const QRect area = view.Grid()->viewport()->rect();
    shown = 0;
    for (int row = 0; row < view.Model().rowCount(); ++row) {
        if (!view.Grid()->visualRect(view.Model().index(row)).intersects(area))
            continue;
        ++shown;
        if (!view.Model().Item(view.Model().MovieAt(row)).ready)
            return false;
    }
    return shown > 0;
}

void BM_FirstScreenful(benchmark::State& state) {
    Library& library = TheLibrary();
    int shown = 0;
    for (auto _ : state) {
        QTemporaryDir cache;
        UseCache(cache.path());
        orvane::LibraryView view;
        view.resize(800, 560);
        view.show();
        const auto start = std::chrono::steady_clock::now();
        if (!view.Open(library.folder))
            state.SkipWithError("the folder did not open");
        if (!QTest::qWaitFor([&] { return ScreenfulReady(view, shown); }, 60000))
            state.SkipWithError("the thumbnails did not come");
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // The loader's destructor waits for the thumbnails under way, untimed.
    }
    state.counters["shown"] = shown;
}
BENCHMARK(BM_FirstScreenful)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_SecondOpening(benchmark::State& state) {
    Library& library = TheLibrary();
    QTemporaryDir cache;
    UseCache(cache.path());
    {
        orvane::LibraryView first;
        if (!first.Open(library.folder))
            state.SkipWithError("the folder did not open");
        if (!QTest::qWaitFor([&] { return first.Model().AllReady(); }, 600000))
            state.SkipWithError("the thumbnails did not come");
    }
    int fromCache = 0;
    for (auto _ : state) {
        orvane::LibraryView view;
        view.resize(800, 560);
        view.show();
        if (!view.Open(library.folder))
            state.SkipWithError("the folder did not open");
        if (!QTest::qWaitFor([&] { return view.Model().AllReady(); }, 60000))
            state.SkipWithError("the thumbnails did not come");
        fromCache = 0;
        for (int i = 0; i < kMovies; ++i)
            fromCache += view.Model().Item(i).fromCache ? 1 : 0;
    }
    state.counters["fromCache"] = fromCache;
}
BENCHMARK(BM_SecondOpening)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    static int qtArgc = 1;
    static char* qtArgv[] = {argv[0], nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(qtArgc, qtArgv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
