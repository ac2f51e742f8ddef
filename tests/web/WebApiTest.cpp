// The browser build's C API, natively: every frame, every seek and the sound
// stream it hands the page equal what the core gives the exporter, and its
// failures come back as reasons.
#include "OrvaneWeb.h"

#include "TempFile.h"
#include "VariedMovies.h"

#include "audio/AudioCapture.h"
#include "container/TVMD.h"
#include "seek/RandomAccess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lets unique_ptr release a movie through ov_close.
struct MovieCloser {
    void operator()(WebMovie* m) const { ov_close(m); }
};
using WebMoviePtr = std::unique_ptr<WebMovie, MovieCloser>;

// The tests read ov_error from the returned handle even when opening fails.
WebMoviePtr Open(const std::string& path) {
    return WebMoviePtr(ov_open(path.c_str()));
}

// The reference: the core driven as the exporter drives it.
struct Reference {
    // `sound` is declared before `capture`, so it exists before capture's callback can append to
    // it.
    explicit Reference(const std::string& path)
        : movie(path), capture([this](const std::uint8_t* d, std::size_t n) {
              sound.insert(sound.end(), d, d + n);
          }) {
        EXPECT_TRUE(movie.LoadHeader());
        // Forwards every decoded audio slice to the capture, as the exporter does.
        listener.OnAudioSlice = [this](std::int32_t slot, std::int32_t bytes,
                                       const std::uint8_t* data) {
            capture.OnSlice(slot, bytes, data);
        };
    }
    // Expands palette indices into RGBA with alpha 255, the layout ov_rgba returns.
    Bytes Rgba() const {
        Bytes out;
        const PictureView picture = movie.Picture();
        for (const std::uint8_t index : picture.pixels) {
            const auto rgb = picture.palette.Rgb(index);
            out.insert(out.end(), {rgb[0], rgb[1], rgb[2], 255});
        }
        return out;
    }
    TVMD movie;
    DecodeListener listener;
    Bytes sound;
    AudioCapture capture;
};

Bytes Rgba(WebMovie* m) {
    const std::uint8_t* p = ov_rgba(m);
    return Bytes(p, p + static_cast<std::size_t>(ov_width(m) * ov_height(m) * 4));
}

// Clears after copying, so each call returns only the sound produced since the previous call.
Bytes TakeSound(WebMovie* m) {
    Bytes out(ov_sound_data(m), ov_sound_data(m) + ov_sound_size(m));
    ov_sound_clear(m);
    return out;
}

class WebApiTest : public ::testing::TestWithParam<testing::NamedMovie> {};

TEST_P(WebApiTest, PlaysAndSeeksAsTheCoreDecodes) {
    const testing::TempFile file(GetParam().bytes);
    const WebMoviePtr m = Open(file.path());
    ASSERT_STREQ(ov_error(m.get()), "");
    Reference run(file.path());
    const std::int32_t count = ov_frame_count(m.get());
    ASSERT_EQ(count, run.movie.GetFrameCount());
    EXPECT_EQ(ov_has_sound(m.get()) == 1, run.movie.HasSound());
    EXPECT_EQ(ov_slot_bytes(m.get()), run.movie.HasSound() ? run.movie.GetSlotBytes() : 0);

    // A run from the start: each frame's picture, and the sound as --audio writes it.
    Bytes sound;
    for (std::int32_t f = 0; f < count; ++f) {
        ASSERT_EQ(ov_next(m.get()), 1) << ov_error(m.get());
        run.movie.DecodeFrame(f, run.listener);
        ASSERT_EQ(ov_frame(m.get()), f);
        ASSERT_EQ(Rgba(m.get()), run.Rgba()) << "frame " << f;
        // The sound is finished only after the last frame, matching capture.Finish after the loop.
        if (f == count - 1)
            ov_sound_finish(m.get());
        const Bytes part = TakeSound(m.get());
        sound.insert(sound.end(), part.begin(), part.end());
    }
    run.capture.Finish();
    EXPECT_EQ(sound, run.sound);
    EXPECT_EQ(ov_next(m.get()), 0); // nothing after the last frame

    // Seeks before and after the background pass: the picture and the sound
    // of a seek, as SeekTo gives them.
    for (const bool afterPass : {false, true}) {
        // Steps the background pass three at a time until it stops returning 1, so the later seeks
        // run with it complete.
        if (afterPass)
            while (ov_snapshot_step(m.get(), 3) == 1) {
            }
        // Mixes backward and forward jumps; out-of-range targets are skipped, e.g. with one frame
        // count/2+1 = 1.
        for (const std::int32_t n : {count - 1, count / 2, 0, count / 2 + 1, 1}) {
            if (n < 0 || n >= count)
                continue;
            // A fresh reference per seek holds only that seek's picture and sound.
            Reference seek(file.path());
            SeekTo(seek.movie, nullptr, n, seek.listener);
            ASSERT_EQ(ov_seek(m.get(), n), 1) << ov_error(m.get());
            EXPECT_EQ(Rgba(m.get()), seek.Rgba()) << "seek to " << n;
            seek.capture.Finish();
            ov_sound_finish(m.get());
            EXPECT_EQ(TakeSound(m.get()), seek.sound) << "the sound of a seek to " << n;
        }
    }
    // After the pass, every frame is counted as snapshotted.
    EXPECT_EQ(ov_snapshot_frames(m.get()), count);
}

INSTANTIATE_TEST_SUITE_P(Varied, WebApiTest, ::testing::ValuesIn(testing::VariedMovies()),
                         [](const auto& info) { return info.param.name; });

// Each refused file must give its reason and return 0 or null from every call.
TEST(WebApiErrors, RefusedFilesSayWhyAndDecodeNothing) {
    const struct {
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"This is a text file, not a movie.\n", "not a VMD movie"},
        {"", "the file is too short to hold a movie header"},
    };
    for (const auto& c : cases) {
        const testing::TempFile file(Bytes(c.bytes.begin(), c.bytes.end()));
        const WebMoviePtr m = Open(file.path());
        EXPECT_NE(std::string(ov_error(m.get())).find(c.reason), std::string::npos)
            << ov_error(m.get());
        EXPECT_EQ(ov_frame_count(m.get()), 0);
        EXPECT_EQ(ov_next(m.get()), 0);
        EXPECT_EQ(ov_seek(m.get(), 0), 0);
        EXPECT_EQ(ov_rgba(m.get()), nullptr);
        EXPECT_EQ(ov_snapshot_step(m.get(), 10), 0);
    }
    const WebMoviePtr missing = Open("/nonexistent/movie.vmd");
    EXPECT_STRNE(ov_error(missing.get()), "");
}

TEST(WebApiErrors, AFrameOverItsBudgetIsAbandonedWithAReason) {
    const testing::TempFile file(testing::VariedMovies().front().bytes);
    const WebMoviePtr m = Open(file.path());
    // A budget this small cannot be met by any frame.
    ov_set_frame_budget(m.get(), 1e-9);
    EXPECT_EQ(ov_next(m.get()), 0);
    EXPECT_EQ(std::string(ov_error(m.get())), "frame 0 took too long to decode; abandoned");
    // Once a frame is abandoned, ov_next keeps returning 0.
    EXPECT_EQ(ov_next(m.get()), 0); // the movie stays closed to decoding
}

} // namespace
} // namespace orvane
