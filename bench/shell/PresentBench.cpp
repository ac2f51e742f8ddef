// What painting one frame costs on the window's thread: the rows of a 640 x 320
// picture laid out for the display mode; a 640 x 320 surface
// drawn into a window-sized image (what the window system's back buffer is),
// 1:1 as the player always did, zoomed 4x, and full screen on a 3840 x 2160
// screen at the largest zoom that fits (6x, or 5x with 4:3 pixels). Each
// iteration is one new frame. Zoomed, the picture is scaled straight into the
// back buffer, as the window does when the buffer is a plain image; the
// two-pass variant (a scaled image, then drawn) is what it does otherwise.
// The CPU column counts every thread of the process (Qt converts large
// images on helper threads); run it on one core with `taskset -c 1`.
#include "DisplayRows.h"
#include "PictureScale.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

namespace {

QImage Surface() {
    QImage surface(640, 320, QImage::Format_Indexed8);
    QList<QRgb> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[i] = qRgb(i, (i * 3) & 0xFF, 255 - i);
    surface.setColorTable(colours);
    for (int y = 0; y < surface.height(); ++y)
        for (int x = 0; x < surface.width(); ++x)
            surface.scanLine(y)[x] = static_cast<uchar>((x ^ y) * 7);
    return surface;
}

// The display mode's step before any zoom: the 640 x 320 picture laid out for
// Normal size (shared, no copy), Interlaced or Double height, into an image
// kept from frame to frame, as the window does when a frame arrives.
void BM_LayOutRows(benchmark::State& state) {
    const QImage picture = Surface();
    const auto mode = static_cast<orvane::DisplayMode>(state.range(0));
    QImage shown;
    for (auto _ : state) {
        orvane::LayOutRows(picture, mode, shown);
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LayOutRows)->DenseRange(0, 2)->ArgName("mode");

// The 1:1 path: the 8-bit surface straight into the back buffer.
void BM_Present1x(benchmark::State& state) {
    const QImage surface = Surface();
    QImage window(640, 320, QImage::Format_RGB32);
    for (auto _ : state) {
        QPainter painter(&window);
        painter.drawImage(QPoint(0, 0), surface);
        painter.end();
        benchmark::DoNotOptimize(window.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Present1x)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void Zoomed(benchmark::State& state, QSize screen, int zoom, bool tall) {
    const QImage surface = Surface();
    QImage window(screen, QImage::Format_RGB32);
    const QSize picture = orvane::ScaledSize(surface.size(), zoom, tall);
    const QPoint at((screen.width() - picture.width()) / 2,
                    (screen.height() - picture.height()) / 2);
    for (auto _ : state) {
        orvane::DrawScaled(surface, zoom, tall, window, at, QRect(at, picture));
        benchmark::DoNotOptimize(window.constBits());
    }
    state.counters["zoom"] = zoom;
    state.counters["Mpixels"] = picture.width() * picture.height() / 1e6;
}

void BM_PresentZoom4(benchmark::State& state) {
    Zoomed(state, {2560, 1280}, 4, false);
}
BENCHMARK(BM_PresentZoom4)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PresentZoom4Tall(benchmark::State& state) {
    Zoomed(state, {2560, 1536}, 4, true);
}
BENCHMARK(BM_PresentZoom4Tall)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PresentFullScreen4K(benchmark::State& state) {
    const QSize screen(3840, 2160);
    Zoomed(state, screen, orvane::FitZoom({640, 320}, screen, false), false);
}
BENCHMARK(BM_PresentFullScreen4K)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

void BM_PresentFullScreen4KTall(benchmark::State& state) {
    const QSize screen(3840, 2160);
    Zoomed(state, screen, orvane::FitZoom({640, 320}, screen, true), true);
}
BENCHMARK(BM_PresentFullScreen4KTall)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

// Full screen through a scaled image of its own, then drawn into the buffer.
void BM_PresentFullScreen4KTwoPass(benchmark::State& state) {
    const QImage surface = Surface();
    QImage window(3840, 2160, QImage::Format_RGB32);
    QImage scaled;
    for (auto _ : state) {
        orvane::ScalePicture(surface, 6, false, scaled);
        QPainter painter(&window);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPoint(0, 120), scaled);
        painter.end();
        benchmark::DoNotOptimize(window.constBits());
    }
}
BENCHMARK(BM_PresentFullScreen4KTwoPass)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
