/*
 * Implements the browser's C API. Each WebMovie holds the main reader, its snapshot index, the
 * sound collected from audio hand-overs and the RGBA buffer, plus a second reader for the
 * background snapshot pass. Decoding calls go through Guarded, which times the frame with a
 * FrameClock and turns an exception or an over-budget frame into the movie's error text. Once that
 * text is set, Loaded is false and every later decoding call returns 0. ov_snapshot_step moves the
 * second reader forward a few frames per call, filling the index that ov_seek decodes from.
 */
#include "OrvaneWeb.h"

#include "audio/AudioCapture.h"
#include "container/MovieErrors.h"
#include "container/MovieInfo.h"
#include "container/MovieTiming.h"
#include "container/TVMD.h"
#include "seek/RandomAccess.h"

#include <array>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace orvane;

namespace {

// Times one frame's decoding: a listener's KeepDecoding asks it before each
// part, and a frame over the budget is left part-way.
struct FrameClock {
    // The budget is read through a pointer, so a budget set later also applies to clocks already
    // made.
    explicit FrameClock(const double* budget) : budgetMs(budget) {}
    const double* budgetMs;
    std::chrono::steady_clock::time_point start;
    bool over = false;

    void Start() {
        start = std::chrono::steady_clock::now();
        over = false;
    }
    bool Keep() {
        // A budget of 0 or below means no limit.
        if (*budgetMs <= 0)
            return true;
        const std::chrono::duration<double, std::milli> spent =
            std::chrono::steady_clock::now() - start;
        // `over` stays set after Keep says stop, so the caller can tell a finished frame from an
        // abandoned one once the decode returns; 60 ms spent on a 50 ms budget sets it.
        over = spent.count() > *budgetMs;
        return !over;
    }
};

} // namespace

struct WebMovie {
    explicit WebMovie(const std::string& path)
        : movie(path), capture([this](const std::uint8_t* data, std::size_t n) {
              sound.insert(sound.end(), data, data + n);
          }) {}

    TVMD movie;
    DecodeListener listener; // the sound to `capture`, the time to `clock`
    std::unique_ptr<SnapshotIndex> index;
    AudioCapture capture;
    std::vector<std::uint8_t> sound;
    std::vector<std::uint8_t> rgba;
    std::string error;
    std::string info;
    // -1 makes ov_next start at frame 0.
    std::int32_t frame = -1;

    // The background pass: a second reader of the same file.
    std::unique_ptr<TVMD> scout;
    DecodeListener scoutListener;
    HandOverLog scoutLog;
    std::int32_t scoutFrame = 0;

    double budgetMs = 0;
    // Both clocks point at the same budget, so ov_set_frame_budget limits playback and the
    // background pass alike.
    FrameClock clock{&budgetMs};
    FrameClock scoutClock{&budgetMs};
};

namespace {

bool Loaded(const WebMovie* m) {
    // Any recorded error makes the movie unusable for further decoding.
    return m != nullptr && m->movie.IsOpen() && m->error.empty();
}

// Runs one decoding step; a read error or an abandoned frame becomes the
// movie's error, so the page can say why and open the next movie.
template <typename Step> std::int32_t Guarded(WebMovie* m, std::int32_t frame, Step step) {
    if (!Loaded(m))
        return 0;
    m->clock.Start();
    try {
        step();
    } catch (const std::exception& e) {
        m->error = "frame " + std::to_string(frame) + ": " + DescribeMovieError(e);
        return 0;
    }
    // A stopped decode returns normally with the frame incomplete; only the flag shows it.
    if (m->clock.over) {
        m->error = "frame " + std::to_string(frame) + " took too long to decode; abandoned";
        return 0;
    }
    // The current frame moves only on success.
    m->frame = frame;
    return 1;
}

} // namespace

extern "C" {

WebMovie* ov_open(const char* path) {
    // A WebMovie is returned even on failure so the page can read ov_error; the page must still
    // call ov_close.
    auto* m = new WebMovie(path);
    try {
        if (!m->movie.LoadHeader()) {
            m->error = m->movie.LoadError().empty() ? std::string("not a VMD movie")
                                                    : m->movie.LoadError();
            return m;
        }
    } catch (const std::exception& e) {
        m->error = DescribeMovieError(e);
        return m;
    }
    // The listeners are set only after the header loads, so a failed open has none.
    m->listener.OnAudioSlice = [m](std::int32_t slot, std::int32_t bytes,
                                   const std::uint8_t* data) {
        m->capture.OnSlice(slot, bytes, data);
    };
    m->listener.KeepDecoding = [m] { return m->clock.Keep(); };
    m->index = std::make_unique<SnapshotIndex>(m->movie);
    // Four bytes for each palette-index pixel.
    m->rgba.assign(m->movie.Picture().pixels.size() * 4, 255);
    return m;
}

void ov_close(WebMovie* m) {
    delete m;
}

const char* ov_error(const WebMovie* m) {
    return m->error.c_str();
}

std::int32_t ov_width(const WebMovie* m) {
    return m->movie.Facts().MovieWidth;
}
std::int32_t ov_height(const WebMovie* m) {
    return m->movie.Facts().MovieHeight;
}
std::int32_t ov_frame_count(const WebMovie* m) {
    return Loaded(m) ? m->movie.GetFrameCount() : 0;
}
std::int32_t ov_has_sound(const WebMovie* m) {
    return Loaded(m) && m->movie.HasSound() ? 1 : 0;
}
std::int32_t ov_sample_rate(const WebMovie* m) {
    return ov_has_sound(m) ? m->movie.GetSampleRate() : 0;
}
std::int32_t ov_bits_per_sample(const WebMovie* m) {
    return ov_has_sound(m) ? m->movie.GetBitsPerSample() : 0;
}
std::int32_t ov_channels(const WebMovie* m) {
    return ov_has_sound(m) ? m->movie.GetChannels() : 0;
}
std::int32_t ov_slot_bytes(const WebMovie* m) {
    return ov_has_sound(m) ? m->movie.GetSlotBytes() : 0;
}
double ov_rate_num(const WebMovie* m) {
    return static_cast<double>(MovieFrameRate(m->movie.Facts()).num);
}
double ov_rate_den(const WebMovie* m) {
    return static_cast<double>(MovieFrameRate(m->movie.Facts()).den);
}

const char* ov_info(WebMovie* m) {
    // Kept in the movie so the returned pointer stays valid until the next ov_info or ov_close.
    m->info = Loaded(m) ? MovieInfoText(m->movie.Facts()) : std::string();
    return m->info.c_str();
}

std::int32_t ov_next(WebMovie* m) {
    // The frame after the current one; -1 gives 0.
    const std::int32_t n = m->frame + 1;
    if (!Loaded(m) || n >= m->movie.GetFrameCount())
        return 0;
    return Guarded(m, n, [&] { m->movie.DecodeFrame(n, m->listener); });
}

std::int32_t ov_seek(WebMovie* m, std::int32_t n) {
    if (!Loaded(m) || n < 0 || n >= m->movie.GetFrameCount())
        return 0;
    // The stream starts again: what was collected belongs to the old position.
    m->capture = AudioCapture([m](const std::uint8_t* data, std::size_t k) {
        m->sound.insert(m->sound.end(), data, data + k);
    });
    m->sound.clear();
    return Guarded(m, n, [&] { SeekTo(m->movie, m->index.get(), n, m->listener); });
}

std::int32_t ov_frame(const WebMovie* m) {
    return m->frame;
}

const std::uint8_t* ov_rgba(WebMovie* m) {
    if (!Loaded(m))
        return nullptr;
    const PictureView picture = m->movie.Picture();
    // The palette as shown, one RGBA quad an entry, then one copy a pixel.
    std::array<std::array<std::uint8_t, 4>, 256> colours{};
    // The palette is converted once per call; 256 entries cover every byte a pixel can hold.
    for (std::size_t c = 0; c < colours.size(); ++c) {
        const auto rgb = picture.palette.Rgb(c);
        colours[c] = {rgb[0], rgb[1], rgb[2], 255};
    }
    const std::size_t pixels = picture.pixels.size();
    const std::uint8_t* index = picture.pixels.data();
    std::uint8_t* out = m->rgba.data();
    for (std::size_t i = 0; i < pixels; ++i)
        std::memcpy(out + 4 * i, colours[index[i]].data(), 4);
    return out;
}

void ov_sound_finish(WebMovie* m) {
    m->capture.Finish();
}
const std::uint8_t* ov_sound_data(const WebMovie* m) {
    return m->sound.data();
}
std::int32_t ov_sound_size(const WebMovie* m) {
    return static_cast<std::int32_t>(m->sound.size());
}
void ov_sound_clear(WebMovie* m) {
    m->sound.clear();
}

std::int32_t ov_snapshot_step(WebMovie* m, std::int32_t frames) {
    if (!Loaded(m) || m->index->Complete())
        return 0;
    try {
        if (!m->scout) {
            // The second reader opens lazily on the first call.
            m->scout = std::make_unique<TVMD>(m->movie.Path());
            if (!m->scout->LoadHeader())
                return 0;
            // The log gets one slot for each slice of the movie.
            m->scoutLog = HandOverLog(m->scout->GetSliceCount());
            m->scoutListener.OnAudioSlice = [m](std::int32_t slot, std::int32_t,
                                                const std::uint8_t*) { m->scoutLog.Record(slot); };
            m->scoutListener.KeepDecoding = [m] { return m->scoutClock.Keep(); };
        }
        TVMD& scout = *m->scout;
        const std::int32_t count = scout.GetFrameCount();
        for (std::int32_t i = 0; i < frames && m->scoutFrame < count; ++i) {
            const std::int32_t f = m->scoutFrame++;
            // The snapshot is taken before frame f decodes, holding the state at the start of f.
            if (m->index->Wants(f))
                m->index->Store(TakeSnapshot(scout, f, m->scoutLog));
            m->scoutLog.BeginFrame(f);
            m->scoutClock.Start();
            scout.DecodeFrame(f, m->scoutListener);
            // A frame over the budget ends the pass: the state after it
            // would be wrong, and seeking still works from what is stored.
            if (m->scoutClock.over) {
                m->scout.reset();
                // Setting scoutFrame to the count makes later calls decode no frames and
                // ov_snapshot_frames report the whole movie.
                m->scoutFrame = count;
                return 0;
            }
        }
        if (m->scoutFrame >= count) {
            m->scout.reset();
            return 0;
        }
        return 1;
    } catch (const std::exception&) {
        // Seeking still works from what is stored; the error shows when
        // playback reaches the damaged frame.
        m->scout.reset();
        // Marks the pass as ended, as an over-budget frame does.
        m->scoutFrame = m->movie.GetFrameCount();
        return 0;
    }
}

std::int32_t ov_snapshot_frames(const WebMovie* m) {
    // After a pass that ended early this still equals the frame count.
    return m->scoutFrame;
}

void ov_set_frame_budget(WebMovie* m, double milliseconds) {
    m->budgetMs = milliseconds;
}
}
