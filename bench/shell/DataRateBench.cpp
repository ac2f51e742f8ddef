// Opening the data-rate graph on a 65,535-frame movie: the frames' bytes
// read from the movie's tables (and each video part's first byte from the
// file), then the graph painted once at its usual size. The goal is 200 ms
// from the key press to the first painted graph.
#include "DataRate.h"
#include "StudyMovie.h"
#include "TempFile.h"
#include "container/TVMD.h"

#include <QApplication>
#include <QImage>
#include <benchmark/benchmark.h>

namespace {

const orvane::testing::TempFile& LongMovie() {
    static const orvane::testing::TempFile file([] {
        orvane::testing::StudyMovieSpec spec;
        spec.frames = 65535;
        spec.width = 64;
        spec.height = 40;
        spec.varied = false;
        spec.distinctSlices = 16;
        return orvane::testing::BuildStudyMovie(spec);
    }());
    return file;
}

void BM_OpenDataRateGraph(benchmark::State& state) {
    orvane::TVMD movie(LongMovie().path());
    if (!movie.LoadHeader()) {
        state.SkipWithError("the movie did not load");
        return;
    }
    for (auto _ : state) {
        orvane::DataRateWindow window;
        window.resize(window.sizeHint());
        window.ShowMovie(movie, QStringLiteral("long.vmd"));
        QImage target(window.size(), QImage::Format_RGB32);
        window.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["frames"] = movie.GetFrameCount();
}
BENCHMARK(BM_OpenDataRateGraph)->Unit(benchmark::kMillisecond)->Iterations(5);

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
