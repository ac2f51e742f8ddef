// The playback thread's own cost. BM_PlaybackFrame: one frame as the thread
// handles it (decode, present in the display mode, hand the picture to the
// window and the slices to the device) on the 640x320 benchmark movie;
// BM_PresentFrame: the present and hand-over alone. BM_RealTimePlayback: a
// ten-second 640x320 movie played in real time through the engine (thread,
// pacing, a device that finishes buffers as fast as they would play), with
// the process's CPU time as a share of one core, in all and outside the
// decoder.
#include "BenchInputs.h"
#include "EngineMovies.h"
#include "HostileMovies.h"
#include "RealTimeDevice.h"

#include "audio/SampleDecoder.h"
#include "engine/DisplaySurface.h"
#include "engine/Player.h"
#include "engine/WaveOut.h"
#include "platform/sdl/SdlWaveDevice.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using namespace orvane;

// Copies the picture as the real window does when it takes a frame over.
class CopyingWindow final : public DisplayWindow {
  public:
    void SetClientSize(int, int, DisplayMode) override {}
    void ShowPicture(const MoviePicture& picture) override {
        pixels_.assign(picture.pixels,
                       picture.pixels + static_cast<std::size_t>(picture.width) *
                                            static_cast<std::size_t>(picture.height));
        std::memcpy(colours_, picture.colourTable, sizeof colours_);
        benchmark::DoNotOptimize(pixels_.data());
    }

  private:
    std::vector<std::uint8_t> pixels_;
    std::uint8_t colours_[1024];
};

// Finishes every buffer as soon as it is written.
class InstantDevice final : public WaveDevice {
  public:
    bool Open(const WaveFormat&, WaveCallback callback) override {
        callback_ = std::move(callback);
        return true;
    }
    void Write(WaveHeader& header) override {
        header.dwFlags.store(kWaveHeaderDone | kWaveHeaderPrepared);
        callback_(WaveMessage::Done);
    }
    void Pause() override {}
    void Restart() override {}
    void Reset() override {}
    void Close() override {}

  private:
    WaveCallback callback_;
};

const char* ModeName(DisplayMode mode) {
    switch (mode) {
    case DisplayMode::Normal:
        return "normal";
    case DisplayMode::Interlaced:
        return "interlaced";
    default:
        return "double height";
    }
}

void FrameBench(benchmark::State& state, bool decode) {
    const auto mode = static_cast<DisplayMode>(state.range(0));
    TVMD movie(bench::MoviePath());
    if (!movie.LoadHeader()) {
        state.SkipWithError(movie.LoadError().c_str());
        return;
    }
    auto event = std::make_shared<AutoResetEvent>();
    WaveOutState wave;
    OpenWaveOut(wave, movie, std::make_unique<InstantDevice>(), event);
    DecodeListener listener;
    listener.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes, const std::uint8_t* data) {
        QueueWaveBuffer(wave, slot, bytes, data);
    };
    CopyingWindow window;
    DisplaySurface surface;
    const std::int32_t frames = movie.GetFrameCount();
    for (std::int32_t n = 0; n < frames; ++n)
        movie.DecodeFrame(n, listener); // warm: the file in the page cache, the picture complete
    std::int32_t n = 0;
    for (auto _ : state) {
        if (decode)
            movie.DecodeFrame(n, listener);
        PresentFrame(surface, &window, &movie, mode, false);
        event->Reset();
        n = (n + 1) % frames;
    }
    CloseWaveOut(wave);
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(std::string(ModeName(mode)) + ", items/s = frames/s");
}

void BM_PlaybackFrame(benchmark::State& state) {
    FrameBench(state, true);
}
void BM_PresentFrame(benchmark::State& state) {
    FrameBench(state, false);
}
BENCHMARK(BM_PlaybackFrame)->DenseRange(0, 2)->ArgName("mode");
BENCHMARK(BM_PresentFrame)->DenseRange(0, 2)->ArgName("mode");

double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double WallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void BM_RealTimePlayback(benchmark::State& state) {
    testing::EngineMovieSpec spec;
    spec.frames = 100; // ten seconds at 10 frames a second
    spec.width = 640;
    spec.height = 320;
    spec.sound = testing::SoundLayout::Stereo16;
    spec.sliceSize = 2205;
    spec.sliceCount = 4;
    const testing::Bytes bytes = testing::BuildEngineMovie(spec);

    // What the decoder alone costs for the whole movie.
    double decoderCpu = 0;
    {
        auto disk = testing::LoadFromBytes(bytes);
        const double start = ProcessCpuSeconds();
        for (std::int32_t n = 0; n < disk.movie->GetFrameCount(); ++n)
            disk.movie->DecodeFrame(n);
        decoderCpu = ProcessCpuSeconds() - start;
    }

    CopyingWindow window;
    Player player;
    player.SetMainWindow(&window);
    player.SetWaveDeviceFactory(bench::MakeRealTimeDevice);
    double wall = 0;
    double cpu = 0;
    for (auto _ : state) {
        auto disk = testing::LoadFromBytes(bytes);
        player.SetCurrentMovie(std::move(disk.movie));
        player.DisplayResize = true;
        const double wall0 = WallSeconds();
        const double cpu0 = ProcessCpuSeconds();
        player.StartPlayThread();
        if (!player.WaitForPlayThreadEnd(std::chrono::seconds(60)))
            state.SkipWithError("the playback did not end");
        player.StopPlayback();
        wall += WallSeconds() - wall0;
        cpu += ProcessCpuSeconds() - cpu0;
    }
    player.SetWaveDeviceFactory(nullptr);
    player.SetMainWindow(nullptr);
    const double runs = static_cast<double>(state.iterations());
    state.counters["wall_s"] = wall / runs;
    state.counters["cpu_ms"] = 1000 * cpu / runs;
    state.counters["decoder_cpu_ms"] = 1000 * decoderCpu;
    state.counters["cpu_pct"] = 100 * cpu / wall;
    state.counters["cpu_pct_outside_decoder"] = 100 * (cpu / runs - decoderCpu) / (wall / runs);
}
BENCHMARK(BM_RealTimePlayback)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

// How long a stop takes (StopPlayback, what File/Exit, File/Open, Stop and
// closing the window wait for) while the movie playing is built to cost the
// most: frames of HeavyFrameMovie, or sound at a rate the device plays in
// large chunks (SDL's dummy driver, paced in real time). The stop comes at
// varying points of a frame; "max_ms" is the longest of all iterations.
namespace {

void StopLatency(benchmark::State& state, const testing::Bytes& bytes, bool sdl) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    CopyingWindow window;
    Player player;
    player.SetMainWindow(&window);
    player.SetWaveDeviceFactory(sdl ? WaveDeviceFactory(SdlWaveDevices(player.LevelForDevice()))
                                    : WaveDeviceFactory());
    auto disk = testing::LoadFromBytes(bytes);
    if (!disk.movie) {
        state.SkipWithError("the movie was refused");
        return;
    }
    double longest = 0;
    int delayUs = 0;
    for (auto _ : state) {
        player.SetCurrentMovie(testing::LoadFromBytes(bytes).movie);
        player.Playing = false;
        player.Paused = false;
        player.DisplayResize = true;
        player.StartPlayThread();
        while (player.CurrentFrame.load() < 1 && player.PlayThreadRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        // A different point of the frame each time.
        delayUs = (delayUs + 3700) % 25000;
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs));
        const auto start = std::chrono::steady_clock::now();
        player.StopPlayback();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        longest = std::max(longest, took.count() * 1000);
        player.SetCurrentMovie(nullptr);
    }
    state.counters["max_ms"] = longest;
    player.SetWaveDeviceFactory(nullptr);
    player.SetMainWindow(nullptr);
}

void BM_StopDuringHeavyFrames(benchmark::State& state) {
    StopLatency(state, bench::HeavyFrameMovie(1000, 4u << 20), false);
}
BENCHMARK(BM_StopDuringHeavyFrames)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

// End, then Page Down on the longest and heaviest movie the format allows
// (65535 frames of HeavyFrameMovie): the seek to the last frame would decode
// for hours; the stop that opening the next movie makes ends it between two
// frames. "max_ms" is the longest stop; "newer_seek_max_ms" the longest wait
// from a second seek (to frame 1) made during the first until frame 1 shows.
void BM_StopDuringASeekToTheEnd(benchmark::State& state) {
    const testing::Bytes bytes = bench::HeavyFrameMovie(65535, 4u << 20);
    CopyingWindow window;
    Player player;
    player.SetMainWindow(&window);
    double longest = 0;
    double longestNewer = 0;
    int delayUs = 0;
    auto startSeek = [&] {
        player.PlayMovie(testing::LoadFromBytes(bytes).movie);
        while (player.ShownFrame.load() < 0 && player.PlayThreadRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        player.RequestSeek(65534);
        // Well into the seek, at a different point of a frame each time.
        delayUs = (delayUs + 37000) % 250000;
        std::this_thread::sleep_for(std::chrono::microseconds(100000 + delayUs));
    };
    for (auto _ : state) {
        startSeek();
        auto start = std::chrono::steady_clock::now();
        player.RequestSeek(1);
        while (player.ShownFrame.load() != 1 && player.PlayThreadRunning())
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        longestNewer = std::max(longestNewer, std::chrono::duration<double, std::milli>(
                                                  std::chrono::steady_clock::now() - start)
                                                  .count());
        player.StopPlayback();

        startSeek();
        start = std::chrono::steady_clock::now();
        player.StopPlayback();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        longest = std::max(longest, took.count() * 1000);
        player.SetCurrentMovie(nullptr);
    }
    state.counters["max_ms"] = longest;
    state.counters["newer_seek_max_ms"] = longestNewer;
    player.SetMainWindow(nullptr);
}
BENCHMARK(BM_StopDuringASeekToTheEnd)
    ->Iterations(8)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void BM_StopWithSoundAtRate(benchmark::State& state) {
    const auto rate = static_cast<std::uint16_t>(state.range(0));
    StopLatency(state, bench::SoundRateMovie(1000, rate, static_cast<std::uint16_t>(rate / 10 + 1)),
                true);
}
BENCHMARK(BM_StopWithSoundAtRate)
    ->Arg(1)
    ->Arg(999)
    ->Arg(1000)
    ->Arg(8000)
    ->Arg(22050)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
