// The sound through the real SDL path: a movie plays through the engine with
// SDL's disk driver, which writes every byte it is fed to a file, and those
// bytes must be the movie's sound as orvane-export --audio writes it, in
// order. The device may add silence before the sound (it runs, and is held
// paused, before the first buffer comes) and after it (until it is closed);
// nothing else may differ, except a slice the queue had to drop, which each
// case names.
#include "EngineMovies.h"
#include "WavFile.h"

#include "audio/SampleDecoder.h"
#include "container/VmdLayout.h"
#include "engine/Player.h"
#include "platform/OutputLevel.h"
#include "platform/sdl/SdlWaveDevice.h"
#include "seek/RandomAccess.h"

#include "StudyMovie.h"
#include "audio/AudioCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace testing;

Bytes ExportedSound(const std::string& moviePath, const std::filesystem::path& dir) {
    const auto wav = dir / "exported.wav";
    const std::string command = std::string("\"") + ORVANE_EXPORT_BIN + "\" --audio \"" +
                                wav.string() + "\" \"" + moviePath + "\"";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    const auto parsed = ParseWav(ReadWholeFile(wav.string()));
    return parsed ? parsed->data : Bytes{};
}

// The shell's factory: SDL devices playing at the player's level.
WaveDeviceFactory SdlDevices(Player& player) {
    return SdlWaveDevices(player.LevelForDevice());
}

// Plays the movie at `moviePath` through the engine and SDL's disk driver;
// returns what reached the file.
Bytes PlayThroughDiskDriver(Player& player, const std::string& moviePath,
                            const std::filesystem::path& dir, std::chrono::seconds limit) {
    const auto raw = dir / "played.raw";
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", raw.string().c_str(), 1);
    auto movie = std::make_shared<TVMD>(moviePath);
    EXPECT_TRUE(movie->LoadHeader());
    player.SetMainWindow(nullptr);
    player.SetWaveDeviceFactory(SdlDevices(player));
    player.SetCurrentMovie(std::move(movie));
    player.DisplayResize = true;
    player.Paused = false;
    player.StartPlayThread();
    EXPECT_TRUE(player.WaitForPlayThreadEnd(limit));
    player.StopPlayback();
    player.SetWaveDeviceFactory(nullptr);
    player.SetCurrentMovie(nullptr);
    return ReadWholeFile(raw.string());
}

// Drops the whole sample frames of silence at the start.
Bytes WithoutLeadingSilence(const Bytes& pcm, std::size_t block, std::uint8_t silence) {
    std::size_t at = 0;
    while (at + block <= pcm.size() &&
           std::all_of(pcm.begin() + static_cast<std::ptrdiff_t>(at),
                       pcm.begin() + static_cast<std::ptrdiff_t>(at + block),
                       [&](std::uint8_t b) { return b == silence; }))
        at += block;
    return Bytes(pcm.begin() + static_cast<std::ptrdiff_t>(at), pcm.end());
}

void ExpectSoundPlayedAsExported(const Bytes& played, const Bytes& expected, std::size_t block,
                                 std::uint8_t silence) {
    const Bytes heard = WithoutLeadingSilence(played, block, silence);
    const Bytes wanted = WithoutLeadingSilence(expected, block, silence);
    ASSERT_FALSE(wanted.empty());
    ASSERT_GE(heard.size(), wanted.size())
        << "sound is missing (played " << heard.size() << " of " << wanted.size() << " bytes)";
    const auto mismatch = std::mismatch(wanted.begin(), wanted.end(), heard.begin());
    ASSERT_EQ(mismatch.first, wanted.end())
        << "first difference at byte " << (mismatch.first - wanted.begin()) << " of "
        << wanted.size();
    EXPECT_TRUE(std::all_of(heard.begin() + static_cast<std::ptrdiff_t>(wanted.size()), heard.end(),
                            [&](std::uint8_t b) { return b == silence; }))
        << "something other than silence follows the sound";
}

struct SoundCase {
    const char* name;
    SoundLayout layout;
    std::uint16_t extraFlags;
    // Hand-overs (from the first) that the queue drops, and why.
    std::int32_t dropped;
    // Samples per slice (per channel in stereo), slots, frames: slots of a
    // few milliseconds need a device period well below them.
    std::uint16_t sliceSize = 1470;
    std::uint16_t sliceCount = 6;
    int frames = 12;
};

class SdlDiskSound : public ::testing::TestWithParam<SoundCase> {};

TEST_P(SdlDiskSound, TheDeviceGetsTheMovieSoundInOrder) {
    const SoundCase c = GetParam();
    EngineMovieSpec spec;
    spec.frames = c.frames;
    spec.width = 32;
    spec.height = 16;
    spec.sound = c.layout;
    spec.sliceSize = c.sliceSize;
    spec.sliceCount = c.sliceCount;
    spec.extraFlags = c.extraFlags;
    auto disk = LoadFromBytes(BuildEngineMovie(spec));
    ASSERT_TRUE(disk.movie);
    const std::size_t slotBytes = static_cast<std::size_t>(disk.movie->GetSlotBytes());
    const WaveFormat format{
        1,
        static_cast<std::uint16_t>(disk.movie->GetChannels()),
        0,
        0,
        static_cast<std::uint16_t>(disk.movie->GetChannels() * disk.movie->GetBitsPerSample() / 8),
        static_cast<std::uint16_t>(disk.movie->GetBitsPerSample()),
        0};
    disk.movie.reset();

    Bytes expected = ExportedSound(disk.file->path(), disk.file->dir());
    Player player;
    const Bytes played = PlayThroughDiskDriver(player, disk.file->path(), disk.file->dir(), 30s);
    EXPECT_EQ(player.LastDroppedSlices(), c.dropped);
    // The leading slice goes to slot 0 and is queued; masked slice 0 goes to
    // slot 0 right after it, while the device still holds that buffer (it is
    // held paused until frame 0's sound is all queued). That second hand-over
    // is dropped, and the buffer already queued plays the slot as it now
    // stands: masked slice 0. So the leading slice is the one never heard.
    expected.erase(expected.begin(),
                   expected.begin() + static_cast<std::ptrdiff_t>(
                                          slotBytes * static_cast<std::size_t>(c.dropped)));
    ExpectSoundPlayedAsExported(played, expected, format.nBlockAlign,
                                format.wBitsPerSample == 8 ? 0x80 : 0);
}

INSTANTIATE_TEST_SUITE_P(
    , SdlDiskSound,
    ::testing::Values(
        SoundCase{"Mono8", SoundLayout::Mono8, 0, 0},
        SoundCase{"Stereo16", SoundLayout::Stereo16, 0, 0},
        SoundCase{"Mono16LeadingSliceDropped", SoundLayout::Mono16, vmd::kSoundLeadingSlice, 1},
        // 9, 13, 10 and 27 ms slots at 22050 Hz, in rings of 16 slots (enough to ride out
        // a busy machine, too few to hide lost buffers); 441 interleaved samples end a slot inside
        // a sample frame (an even count of hand-overs makes the sound end on a whole one).
        SoundCase{"Mono16Slots9ms", SoundLayout::Mono16, 0, 0, 198, 16, 241},
        SoundCase{"Interleaved16Slots13ms", SoundLayout::Interleaved16, 0, 0, 588, 16, 161},
        SoundCase{"Interleaved16OddSlots10ms", SoundLayout::Interleaved16, 0, 0, 441, 16, 201},
        SoundCase{"Stereo16Slots27ms", SoundLayout::Stereo16, 0, 0, 600, 16, 41}),
    [](const auto& info) { return std::string(info.param.name); });

struct VolumeCase {
    const char* name;
    SoundLayout layout;
    int volume;
    bool muted;
};

class SdlDiskVolume : public ::testing::TestWithParam<VolumeCase> {};

// A sample at p % is the movie's times p / 100, rounded toward zero; muted,
// the device is fed silence at the same pace for as long as the sound lasts.
TEST_P(SdlDiskVolume, TheDeviceGetsTheSoundScaled) {
    const VolumeCase c = GetParam();
    EngineMovieSpec shape;
    shape.frames = 12;
    shape.width = 32;
    shape.height = 16;
    shape.sound = c.layout;
    shape.sliceSize = 1470;
    shape.sliceCount = 6;
    auto disk = LoadFromBytes(BuildEngineMovie(shape));
    ASSERT_TRUE(disk.movie);
    const int bits = disk.movie->GetBitsPerSample();
    const std::size_t block = static_cast<std::size_t>(disk.movie->GetChannels() * bits / 8);
    const std::uint8_t silence = bits == 8 ? 0x80 : 0;
    disk.movie.reset();

    Bytes expected = ExportedSound(disk.file->path(), disk.file->dir());
    Player player;
    player.Level().SetVolume(c.volume);
    player.Level().SetMuted(c.muted);
    const Bytes played = PlayThroughDiskDriver(player, disk.file->path(), disk.file->dir(), 30s);
    EXPECT_EQ(player.LastDroppedSlices(), 0);
    const Bytes sound = WithoutLeadingSilence(expected, block, silence);
    if (c.muted) {
        EXPECT_TRUE(std::all_of(played.begin(), played.end(),
                                [&](std::uint8_t b) { return b == silence; }));
        EXPECT_GE(played.size(), sound.size()) << "the silence is shorter than the sound";
        return;
    }
    const double gain = c.volume / 100.0;
    if (bits == 8) {
        for (std::uint8_t& b : expected)
            b = static_cast<std::uint8_t>(128 + static_cast<int>(std::trunc((b - 128) * gain)));
    } else {
        for (std::size_t i = 0; i + 1 < expected.size(); i += 2) {
            const auto sample = static_cast<std::int16_t>(expected[i] | expected[i + 1] << 8);
            const auto scaled = static_cast<std::int16_t>(std::trunc(sample * gain));
            expected[i] = static_cast<std::uint8_t>(scaled & 0xFF);
            expected[i + 1] = static_cast<std::uint8_t>((scaled >> 8) & 0xFF);
        }
    }
    ExpectSoundPlayedAsExported(played, expected, block, silence);
}

INSTANTIATE_TEST_SUITE_P(
    , SdlDiskVolume,
    ::testing::Values(VolumeCase{"Mono8Half", SoundLayout::Mono8, 50, false},
                      VolumeCase{"Stereo16Half", SoundLayout::Stereo16, 50, false},
                      VolumeCase{"Mono16At30", SoundLayout::Mono16, 30, false},
                      VolumeCase{"Stereo16Muted", SoundLayout::Stereo16, 100, true},
                      VolumeCase{"Mono8Muted", SoundLayout::Mono8, 70, true}),
    [](const auto& info) { return std::string(info.param.name); });

class SampleMovieSound : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleMovieSound, PlaysThroughTheEngineWithItsSound) {
    const std::filesystem::path movie = std::filesystem::path(ORVANE_SAMPLES_DIR) / GetParam();
    if (!std::filesystem::exists(movie))
        GTEST_SKIP() << "sample movies not present";
    // The samples fill their slots in ring order: nothing is dropped.
    auto disk = LoadFromBytes(ReadWholeFile(movie.string()), "sample.vmd");
    ASSERT_TRUE(disk.movie);
    const std::size_t block =
        static_cast<std::size_t>(disk.movie->GetChannels() * disk.movie->GetBitsPerSample() / 8);
    const std::uint8_t silence = disk.movie->GetBitsPerSample() == 8 ? 0x80 : 0;
    disk.movie.reset();
    const Bytes expected = ExportedSound(disk.file->path(), disk.file->dir());
    Player player;
    const Bytes played = PlayThroughDiskDriver(player, disk.file->path(), disk.file->dir(), 60s);
    EXPECT_EQ(player.LastDroppedSlices(), 0);
    ExpectSoundPlayedAsExported(played, expected, block, silence);
}

INSTANTIATE_TEST_SUITE_P(, SampleMovieSound,
                         ::testing::Values("demo_speech_320x200.vmd", "demo_music_640x320.vmd",
                                           "demo_pan_160x100.vmd"),
                         [](const auto& info) {
                             std::string name = info.param;
                             return name.substr(5, name.find('_', 5) - 5);
                         });

TEST(SdlWaveDevice, RefusesRatesAndBuffersItCannotPlaySteadily) {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", "/dev/null", 1);
    struct Case {
        std::uint32_t rate;
        std::uint32_t bufferFrames; // 0: not known
        bool opens;
    };
    // A device period of a second or more (1 Hz: SDL's thread sleeps for
    // minutes) or buffers too short for a period of 16 sample frames.
    const Case cases[] = {{1, 0, false},      {999, 0, false},    {1000, 0, true},
                          {22050, 31, false}, {22050, 32, true},  {22050, 198, true},
                          {44100, 0, true},   {65535, 1470, true}};
    const SdlWaveDevices devices(std::make_shared<OutputLevel>());
    for (const Case& c : cases) {
        auto device = devices();
        WaveFormat format;
        format.nChannels = 2;
        format.nSamplesPerSec = c.rate;
        format.wBitsPerSample = 16;
        format.nBlockAlign = 4;
        format.nAvgBytesPerSec = c.rate * 4;
        format.nBufferBytes = c.bufferFrames * 4;
        EXPECT_EQ(device->Open(format, [](WaveMessage) {}), c.opens)
            << c.rate << " Hz, buffers of " << c.bufferFrames << " frames";
        device->Close();
    }
}

// What orvane-export --audio --from `from` writes: the sound a seek to `from`
// plays, to the movie's end.
Bytes SoundOfASeek(const std::string& moviePath, std::int32_t from) {
    TVMD movie(moviePath);
    EXPECT_TRUE(movie.LoadHeader());
    Bytes sound;
    AudioCapture capture(
        [&](const std::uint8_t* d, std::size_t n) { sound.insert(sound.end(), d, d + n); });
    DecodeListener listener;
    listener.OnAudioSlice = [&](std::int32_t slot, std::int32_t bytes, const std::uint8_t* data) {
        capture.OnSlice(slot, bytes, data);
    };
    DecodeRange(movie, nullptr, from, movie.GetFrameCount() - 1, listener, nullptr);
    capture.Finish();
    return sound;
}

Bytes WithoutTrailingSilence(Bytes pcm, std::size_t block, std::uint8_t silence) {
    while (pcm.size() >= block &&
           std::all_of(pcm.end() - static_cast<std::ptrdiff_t>(block), pcm.end(),
                       [&](std::uint8_t b) { return b == silence; }))
        pcm.resize(pcm.size() - block);
    return pcm;
}

TEST(SdlSeek, AfterASeekTheDeviceGetsTheSoundOfTheSeekToTheEnd) {
    for (const auto layout : {SoundLayout::Stereo16, SoundLayout::Interleaved16}) {
        StudyMovieSpec spec;
        spec.frames = 40;
        spec.width = 32;
        spec.height = 16;
        spec.sound = layout;
        spec.sliceSize = layout == SoundLayout::Interleaved16 ? 1471 : 1470;
        spec.sliceCount = 6;
        spec.varied = false;
        auto disk = LoadFromBytes(BuildStudyMovie(spec));
        ASSERT_TRUE(disk.movie);
        const std::size_t block = static_cast<std::size_t>(disk.movie->GetChannels() * 2);
        const std::size_t slot = static_cast<std::size_t>(disk.movie->GetSlotBytes());
        constexpr std::int32_t kTarget = 25;

        const auto raw = disk.file->dir() / "played.raw";
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", raw.string().c_str(), 1);
        Player player;
        player.SetMainWindow(nullptr);
        player.SetWaveDeviceFactory(SdlDevices(player));
        player.SetCurrentMovie(disk.movie);
        player.DisplayResize = true;
        player.Paused = false;
        player.StartPlayThread();
        const auto deadline = std::chrono::steady_clock::now() + 20s;
        while (player.ShownFrame.load() < 5 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(2ms);
        ASSERT_GE(player.ShownFrame.load(), 5);
        player.RequestSeek(kTarget);
        EXPECT_TRUE(player.WaitForPlayThreadEnd(30s));
        player.StopPlayback();
        player.SetWaveDeviceFactory(nullptr);
        player.SetCurrentMovie(nullptr);
        EXPECT_EQ(player.LastDroppedSlices(), 0);

        const Bytes played = WithoutTrailingSilence(ReadWholeFile(raw.string()), block, 0);
        const Bytes wanted =
            WithoutTrailingSilence(SoundOfASeek(disk.file->path(), kTarget), block, 0);
        ASSERT_FALSE(wanted.empty());
        // The seek's first slot comes later in the movie than anything heard
        // before the seek: from there on the device must play the seek's
        // sound, all of it, and then nothing but silence.
        const auto start = std::search(played.begin(), played.end(), wanted.begin(),
                                       wanted.begin() + static_cast<std::ptrdiff_t>(slot));
        ASSERT_NE(start, played.end()) << "the seek's sound never started";
        const Bytes heard(start, played.end());
        ASSERT_EQ(heard.size(), wanted.size()) << "the device played " << heard.size()
                                               << " bytes from the seek on, not " << wanted.size();
        const auto mismatch = std::mismatch(wanted.begin(), wanted.end(), heard.begin());
        EXPECT_EQ(mismatch.first, wanted.end())
            << "first difference at byte " << (mismatch.first - wanted.begin()) << " of "
            << wanted.size();
    }
}

TEST(SdlWaveDevice, WithoutASoundServerTheDeviceDoesNotOpenAndSaysWhyOnce) {
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    WaveFormat format;
    format.nChannels = 1;
    format.nSamplesPerSec = 22050;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 2;
    format.nAvgBytesPerSec = 44100;
    const SdlWaveDevices devices(std::make_shared<OutputLevel>());
    ::testing::internal::CaptureStderr();
    for (int movie = 0; movie < 3; ++movie) {
        auto device = devices();
        EXPECT_FALSE(device->Open(format, [](WaveMessage) {}));
        device->Close(); // closing a device that never opened does nothing
    }
    const std::string said = ::testing::internal::GetCapturedStderr();
    const std::string reason = "no sound device";
    const auto first = said.find(reason);
    ASSERT_NE(first, std::string::npos) << said;
    EXPECT_EQ(said.find(reason, first + 1), std::string::npos) << "said more than once: " << said;
    EXPECT_NE(said.find("no-such-driver"), std::string::npos) << "the reason is missing: " << said;

    // Another factory (another player) has not said it yet.
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(
        SdlWaveDevices(std::make_shared<OutputLevel>())()->Open(format, [](WaveMessage) {}));
    EXPECT_NE(::testing::internal::GetCapturedStderr().find(reason), std::string::npos);
}

} // namespace
} // namespace orvane
