// Random access: a seek to any frame, from wherever the movie stands, gives
// the state that decoding from frame 0 gives (image, palette, ring, slot,
// predictors), and the sound a seek plays is the run's own from hand-over N on.
#include "MovieFixture.h"
#include "StudyMovie.h"
#include "VariedMovies.h"
#include "audio/AudioCapture.h"

#include "container/VmdLayout.h"
#include "seek/RandomAccess.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvane {
namespace {

using namespace testing;

struct SeekCase {
    const char* name;
    StudyMovieSpec spec;
};

StudyMovieSpec Spec(SoundLayout sound, std::uint16_t sliceSize, std::uint16_t sliceCount,
                    std::uint16_t extraFlags) {
    StudyMovieSpec s;
    s.sound = sound;
    s.sliceSize = sliceSize;
    s.sliceCount = sliceCount;
    s.extraFlags = extraFlags;
    return s;
}

const SeekCase kCases[] = {
    {"Silent", Spec(SoundLayout::None, 0, 0, 0)},
    {"Mono8", Spec(SoundLayout::Mono8, 16, 5, 0)},
    {"Mono16LeadingSlice", Spec(SoundLayout::Mono16, 12, 6, vmd::kSoundLeadingSlice)},
    {"Stereo8OneFewer", Spec(SoundLayout::Stereo8, 10, 5, vmd::kSoundOneFewer)},
    {"Stereo16", Spec(SoundLayout::Stereo16, 9, 4, 0)},
    {"Interleaved16Even", Spec(SoundLayout::Interleaved16, 14, 5, 0)},
    {"Interleaved16OddLeadingSlice",
     Spec(SoundLayout::Interleaved16, 15, 7, vmd::kSoundLeadingSlice)},
    {"Interleaved16OddOneFewer", Spec(SoundLayout::Interleaved16, 13, 6, vmd::kSoundOneFewer)},
};

struct State {
    Bytes image;
    Bytes palette;
    Bytes ring;
    std::int32_t slot;
    std::int16_t predictorL;
    std::int16_t predictorR;
    bool operator==(const State&) const = default;
};

State StateOf(const DecodeState& s) {
    return State{Bytes(s.FrameBuffer.span().begin(), s.FrameBuffer.span().end()),
                 Bytes(s.Palette.Entries.begin(), s.Palette.Entries.end()),
                 Bytes(s.AudioRing.span().begin(), s.AudioRing.span().end()),
                 s.AudioSlot,
                 s.PredictorL,
                 s.PredictorR};
}
State StateOf(const TVMD& m) {
    return StateOf(m.State());
}

// The sound of a run as the exporter writes it, split into hand-overs.
std::vector<Bytes> CaptureBlocks(const TVMD& movie,
                                 const std::function<void(const DecodeListener&)>& run) {
    Bytes all;
    AudioCapture capture(
        [&](const std::uint8_t* d, std::size_t n) { all.insert(all.end(), d, d + n); });
    DecodeListener listener;
    listener.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes, const std::uint8_t* data) {
        capture.OnSlice(slot, bytes, data);
    };
    run(listener);
    capture.Finish();
    std::vector<Bytes> blocks;
    const std::size_t n = movie.HasSound() ? static_cast<std::size_t>(movie.GetSlotBytes()) : 0;
    for (std::size_t at = 0; n > 0 && at + n <= all.size(); at += n)
        blocks.emplace_back(all.begin() + static_cast<std::ptrdiff_t>(at),
                            all.begin() + static_cast<std::ptrdiff_t>(at + n));
    return blocks;
}

// The study movies above, and the shared set of varied movies.
std::vector<NamedMovie> SeekMovies() {
    std::vector<NamedMovie> movies;
    for (const SeekCase& c : kCases)
        movies.push_back({c.name, BuildStudyMovie(c.spec)});
    for (NamedMovie& m : VariedMovies())
        movies.push_back(std::move(m));
    return movies;
}

TEST(RandomAccess, SeekingAnywhereGivesTheStateAndSoundOfARunFromTheStart) {
    for (const NamedMovie& c : SeekMovies()) {
        SCOPED_TRACE(c.name);
        auto loaded = LoadMovie(c.bytes);
        if (!loaded.loaded || loaded->GetFrameCount() < 2)
            continue; // the set also holds movies that are refused or have no frames to seek in
        TVMD& movie = *loaded.movie;
        const std::int32_t frames = movie.GetFrameCount();

        std::vector<State> reference;
        const auto whole = CaptureBlocks(movie, [&](const DecodeListener& listener) {
            for (std::int32_t f = 0; f < frames; ++f) {
                movie.DecodeFrame(f, listener);
                reference.push_back(StateOf(movie));
            }
        });
        // The leading slice's hand-over is the one frame 0 counts only once.
        const std::size_t skipped =
            movie.HasSound() && (movie.SoundFlags() & vmd::kSoundLeadingSlice) ? 1 : 0;

        // A budget of about three snapshots spaces them several frames apart.
        SnapshotIndex index(
            movie, 3 * (movie.State().FrameBuffer.size() + movie.State().AudioRing.size() + 400));
        ASSERT_GT(index.Interval(), 1);
        std::atomic<bool> stop{false};
        ASSERT_TRUE(BuildSnapshots(loaded.file->path(), index, stop));
        EXPECT_TRUE(index.Complete());

        for (std::int32_t n = 0; n < frames; ++n) {
            SCOPED_TRACE("frame " + std::to_string(n));
            // From somewhere else first: behind, ahead, or the same frame.
            SeekTo(movie, &index, (n * 7 + 3) % frames, {});
            SeekTo(movie, &index, n, {});
            ASSERT_TRUE(StateOf(movie) == reference[static_cast<std::size_t>(n)]);
            if (!movie.HasSound() || n == 0)
                continue;
            const auto heard = CaptureBlocks(movie, [&](const DecodeListener& listener) {
                DecodeRange(movie, &index, n, frames - 1, listener, nullptr);
            });
            const std::vector<Bytes> expected(
                whole.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(n) + skipped),
                whole.end());
            ASSERT_EQ(heard, expected);
        }
        // Without an index (every seek decodes from frame 0) the state is the same.
        SeekTo(movie, nullptr, frames - 2, {});
        EXPECT_TRUE(StateOf(movie) == reference[static_cast<std::size_t>(frames - 2)]);
    }
}

TEST(RandomAccess, SnapshotsStayWithinTheBudgetAndAStoppedBuildResumes) {
    StudyMovieSpec spec = Spec(SoundLayout::Stereo16, 40, 6, 0);
    spec.frames = 300;
    spec.varied = false;
    auto loaded = LoadMovie(BuildStudyMovie(spec));
    ASSERT_TRUE(loaded.loaded);
    const std::uint64_t budget = 20 * 1024;
    SnapshotIndex index(*loaded.movie, budget);
    EXPECT_GT(index.Interval(), 1);

    std::atomic<bool> stop{true};
    EXPECT_FALSE(BuildSnapshots(loaded.file->path(), index, stop));
    EXPECT_FALSE(index.Complete());
    // Part of the way through a seek: the snapshots it passed are kept.
    SeekTo(*loaded.movie, &index, 150, {});
    EXPECT_NE(index.AtOrBefore(150), nullptr);
    stop = false;
    EXPECT_TRUE(BuildSnapshots(loaded.file->path(), index, stop));
    EXPECT_TRUE(index.Complete());
    EXPECT_LE(index.StoredBytes(), budget);
    EXPECT_EQ(index.AtOrBefore(299)->frame % index.Interval(), 0);
}

// A copy of the state, taken between two frames and put into another movie
// object of the same file, decodes on to the same pictures and the same sound
// as the movie it came from: nothing that carries from frame to frame is
// left out of the copy.
TEST(RandomAccess, ACopiedStateDecodesOnLikeAStraightRun) {
    for (const NamedMovie& c : SeekMovies()) {
        SCOPED_TRACE(c.name);
        auto loaded = LoadMovie(c.bytes);
        if (!loaded.loaded || loaded->GetFrameCount() < 2)
            continue;
        TVMD& movie = *loaded.movie;
        const std::int32_t frames = movie.GetFrameCount();
        // Each frame's state after it is decoded, and its hand-overs as made.
        std::vector<State> straight(static_cast<std::size_t>(frames));
        std::vector<std::vector<Bytes>> heard(static_cast<std::size_t>(frames));
        std::int32_t frame = 0;
        DecodeListener listener;
        listener.OnAudioSlice = [&](std::int32_t, std::int32_t bytes, const std::uint8_t* data) {
            heard[static_cast<std::size_t>(frame)].emplace_back(data, data + bytes);
        };
        const std::int32_t from = frames / 2;
        std::optional<DecodeState> copy;
        for (frame = 0; frame < frames; ++frame) {
            if (frame == from)
                copy = movie.State();
            movie.DecodeFrame(frame, listener);
            straight[static_cast<std::size_t>(frame)] = StateOf(movie);
        }

        TVMD other(loaded.file->path());
        ASSERT_TRUE(other.LoadHeader());
        other.RestoreState(*copy);
        std::vector<std::vector<Bytes>> heardAgain(static_cast<std::size_t>(frames));
        listener.OnAudioSlice = [&](std::int32_t, std::int32_t bytes, const std::uint8_t* data) {
            heardAgain[static_cast<std::size_t>(frame)].emplace_back(data, data + bytes);
        };
        for (frame = from; frame < frames; ++frame) {
            other.DecodeFrame(frame, listener);
            const auto at = static_cast<std::size_t>(frame);
            ASSERT_TRUE(StateOf(other) == straight[at]) << "frame " << frame;
            ASSERT_EQ(heardAgain[at], heard[at]) << "frame " << frame;
        }
    }
}

State StateOf(const DecodeSnapshot& s) {
    return StateOf(s.state);
}

// The listener's check says stop once, at its `cut`-th question, and go on at
// every other: the seek ends there all the same, reports it, and stores no
// state that the stop cut short; the next seek is exact again.
TEST(RandomAccess, AStopDuringASeekEndsItBetweenFramesAndStoresNothingCutShort) {
    StudyMovieSpec spec = Spec(SoundLayout::Interleaved16, 15, 7, vmd::kSoundLeadingSlice);
    spec.frames = 60;
    auto loaded = LoadMovie(BuildStudyMovie(spec));
    ASSERT_TRUE(loaded.loaded);
    TVMD& movie = *loaded.movie;
    const std::int32_t frames = movie.GetFrameCount();
    std::vector<State> reference;
    for (std::int32_t f = 0; f < frames; ++f) {
        movie.DecodeFrame(f);
        reference.push_back(StateOf(movie));
    }

    for (const int cut : {1, 2, 3, 7, 30, 61, 100}) {
        SCOPED_TRACE("stop at question " + std::to_string(cut));
        SnapshotIndex index(
            movie, 8 * (movie.State().FrameBuffer.size() + movie.State().AudioRing.size() + 400));
        ASSERT_GT(index.Interval(), 1);
        int asked = 0;
        DecodeListener stopping;
        stopping.KeepDecoding = [&] { return ++asked != cut; };
        EXPECT_FALSE(SeekTo(movie, &index, frames - 1, stopping));
        for (std::int32_t f = index.Interval(); f < frames; f += index.Interval()) {
            const auto stored = index.AtOrBefore(f);
            if (stored && stored->frame == f) {
                EXPECT_TRUE(StateOf(*stored) == reference[static_cast<std::size_t>(f - 1)])
                    << "snapshot before frame " << f;
            }
        }
        for (const std::int32_t n : {frames - 1, frames / 2, 1}) {
            EXPECT_TRUE(SeekTo(movie, &index, n, {}));
            EXPECT_TRUE(StateOf(movie) == reference[static_cast<std::size_t>(n)]) << "frame " << n;
        }
    }
}

TEST(RandomAccess, AnUnreadableFileLeavesTheIndexAsItIs) {
    auto loaded = LoadMovie(BuildStudyMovie(StudyMovieSpec{}));
    ASSERT_TRUE(loaded.loaded);
    SnapshotIndex index(*loaded.movie, 1024);
    std::atomic<bool> stop{false};
    EXPECT_FALSE(BuildSnapshots(loaded.file->path() + ".missing", index, stop));
    EXPECT_EQ(index.AtOrBefore(30), nullptr);
}

} // namespace
} // namespace orvane
