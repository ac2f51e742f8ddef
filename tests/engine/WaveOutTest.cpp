/*
 * Tests the wave output queue against a fake device that records each call in an EventLog.
 * OpenWaveOut takes the device format from the movie's sound layout and binds one prepared header
 * to each audio ring slot without queueing any. QueueWaveBuffer hands a slot's bytes to the device
 * in place and drops a slot the device still holds. CloseWaveOut pauses, resets and closes the
 * device, and after that every call does nothing. WaveOutDone signals an AutoResetEvent through a
 * weak pointer, and only for Done messages.
 */
#include "EngineMovies.h"
#include "EventLog.h"
#include "FakeWaveDevice.h"

#include "engine/WaveOut.h"

#include <gtest/gtest.h>

#include <chrono>

namespace orvane {
namespace {

using namespace std::chrono_literals;
using namespace testing;

// A parameter row holds the layout and rate stored in the movie, then the format fields the device
// must be opened with.
struct FormatCase {
    const char* name;
    SoundLayout layout;
    std::uint16_t storedRate;
    std::uint16_t channels, bits, blockAlign;
    std::uint32_t rate, bytesPerSecond;
};

class WaveFormatFor : public ::testing::TestWithParam<FormatCase> {};

TEST_P(WaveFormatFor, OpensTheDeviceInTheMovieFormat) {
    const FormatCase c = GetParam();
    EngineMovieSpec spec;
    spec.frames = 0;
    spec.sound = c.layout;
    spec.sampleRate = c.storedRate;
    auto disk = LoadFromBytes(BuildEngineMovie(spec));
    ASSERT_TRUE(disk.movie);
    EventLog log;
    auto device = std::make_shared<FakeDeviceControl>(log);
    WaveOutState state;

    OpenWaveOut(state, *disk.movie, device->Factory()(), {});

    ASSERT_TRUE(WaveOutIsOpen(state));
    const WaveFormat f = device->Format();
    EXPECT_EQ(f.wFormatTag, 1);
    EXPECT_EQ(f.nChannels, c.channels);
    EXPECT_EQ(f.wBitsPerSample, c.bits);
    // Block align is channels times bits over eight, and bytes per second is rate times block
    // align: Stereo16 gives 2 × 16 / 8 = 4 and 22050 × 4 = 88200.
    EXPECT_EQ(f.nBlockAlign, c.blockAlign);
    EXPECT_EQ(f.nSamplesPerSec, c.rate);
    EXPECT_EQ(f.nAvgBytesPerSec, c.bytesPerSecond);
    EXPECT_EQ(f.cbSize, 0);
    CloseWaveOut(state);
}

// The first row's stored rate 22222 is expected to open the device at 22050, while the other rows'
// rates pass through unchanged; the lambda names each instance after its row.
INSTANTIATE_TEST_SUITE_P(
    , WaveFormatFor,
    ::testing::Values(FormatCase{"Mono8At22222", SoundLayout::Mono8, 22222, 1, 8, 1, 22050, 22050},
                      FormatCase{"Mono16", SoundLayout::Mono16, 11025, 1, 16, 2, 11025, 22050},
                      FormatCase{"Stereo8", SoundLayout::Stereo8, 22050, 2, 8, 2, 22050, 44100},
                      FormatCase{"Stereo16", SoundLayout::Stereo16, 22050, 2, 16, 4, 22050, 88200},
                      FormatCase{"Interleaved16", SoundLayout::Interleaved16, 22050, 2, 16, 4,
                                 22050, 88200}),
    [](const auto& info) { return std::string(info.param.name); });

class WaveOutQueue : public ::testing::Test {
  protected:
    // Mono 16-bit, slice size 100, three slots of 200 bytes.
    void Open() {
        EngineMovieSpec spec;
        spec.frames = 0;
        spec.sound = SoundLayout::Mono16;
        spec.sliceSize = 100;
        spec.sliceCount = 3;
        disk = LoadFromBytes(BuildEngineMovie(spec));
        ASSERT_TRUE(disk.movie);
        // The audio ring is overwritten with marked bytes and restored before the queue opens, so
        // each slot's contents can be told apart in what the device receives.
        DecodeState filled = disk.movie->State();
        for (int i = 0; i < 600; ++i)
            filled.AudioRing.data()[i] =
                static_cast<std::uint8_t>(i / 200 + 1); // slot k holds k + 1
        disk.movie->RestoreState(filled);
        // Points into the movie's own ring, where each header's data pointer must lead directly.
        ring = disk.movie->GetAudioRing().data();
        OpenWaveOut(state, *disk.movie, device->Factory()(), event);
        ASSERT_TRUE(WaveOutIsOpen(state));
    }
    // Slot k starts 200 × k bytes into the ring, so slot 2 covers bytes 400 to 599.
    void Queue(int slot) { QueueWaveBuffer(state, slot, 200, ring + 200 * slot); }

    MovieOnDisk disk;
    const std::uint8_t* ring = nullptr;
    EventLog log;
    std::shared_ptr<FakeDeviceControl> device = std::make_shared<FakeDeviceControl>(log);
    std::shared_ptr<AutoResetEvent> event = std::make_shared<AutoResetEvent>();
    WaveOutState state;
};

TEST_F(WaveOutQueue, BindsOneHeaderToEachSlotAndQueuesNothing) {
    Open();
    ASSERT_EQ(state.WaveBufferCount, 3);
    ASSERT_EQ(state.WaveHeaders.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const WaveHeader& h = *state.WaveHeaders[static_cast<std::size_t>(i)];
        EXPECT_EQ(h.lpData, ring + 200 * i);
        EXPECT_EQ(h.dwBufferLength, 200u);
        EXPECT_EQ(h.dwFlags.load(), kWaveHeaderPrepared);
    }
    EXPECT_EQ(log.Events(), std::vector<std::string>{"device open"});
    EXPECT_FALSE(device->Paused());
    // 600 ring bytes at 2 bytes per sample and 22050 samples per second: 600 × 1000 / 44100 = 13
    // ms after integer division.
    EXPECT_EQ(WaveRingDurationMs(state), 600 * 1000 / (2 * 22050));
}

TEST_F(WaveOutQueue, HandsTheSlotToTheDeviceInPlace) {
    Open();
    Queue(1);
    Queue(2);
    // The device receives slot 1's bytes, all 2, then slot 2's, all 3, in queue order.
    EXPECT_EQ(device->Written(),
              (std::vector<std::vector<std::uint8_t>>{std::vector<std::uint8_t>(200, 2),
                                                      std::vector<std::uint8_t>(200, 3)}));
    EXPECT_TRUE(WaveOutBusy(state));
    EXPECT_TRUE(state.WaveHeaders[1]->InQueue());
    // Complete returns how many held buffers the fake device gave back; once both are back, the
    // queue is no longer busy.
    EXPECT_EQ(device->Complete(2), 2);
    EXPECT_FALSE(WaveOutBusy(state));
}

TEST_F(WaveOutQueue, DropsASlotHandedOverAgainWhileTheDeviceHoldsIt) {
    Open();
    Queue(0);
    const WaveHeader& h = *state.WaveHeaders[0];
    const std::uint32_t flags = h.dwFlags.load();
    // The repeat is counted in DroppedSlices and no second write reaches the device.
    QueueWaveBuffer(state, 0, 150, ring + 10); // not even these fields may change
    EXPECT_EQ(log.Count("device write"), 1u);
    EXPECT_EQ(state.DroppedSlices, 1);
    EXPECT_EQ(h.lpData, ring);
    EXPECT_EQ(h.dwBufferLength, 200u);
    EXPECT_EQ(h.dwFlags.load(), flags);

    // Once the device has given it back, the slot goes out again.
    EXPECT_EQ(device->Complete(1), 1);
    Queue(0);
    EXPECT_EQ(log.Count("device write"), 2u);
    EXPECT_EQ(state.DroppedSlices, 1);
}

TEST_F(WaveOutQueue, IgnoresSlotsOutsideTheRing) {
    Open();
    QueueWaveBuffer(state, 3, 200, ring);
    QueueWaveBuffer(state, -1, 200, ring);
    EXPECT_EQ(log.Count("device write"), 0u);
}

TEST_F(WaveOutQueue, CloseGivesQueuedBuffersBackThenReleasesEverything) {
    Open();
    Queue(0);
    Queue(1);
    Queue(2);
    // One of the three buffers comes back early, so two are still held when the queue closes and
    // the reset reports 2.
    EXPECT_EQ(device->Complete(1), 1);
    // This clears the signal from that early return, so the wait after close can succeed only if
    // the buffers returned by the reset signal the event.
    event->Reset();

    CloseWaveOut(state);

    EXPECT_EQ(log.Events(), (std::vector<std::string>{"device open", "device write", "device write",
                                                      "device write", "device pause",
                                                      "device reset 2", "device close"}));
    EXPECT_TRUE(event->Wait(0ms)) << "the buffers given back signal the event";
    EXPECT_FALSE(WaveOutIsOpen(state));
    EXPECT_TRUE(state.WaveHeaders.empty());
    EXPECT_EQ(state.WaveBufferCount, 0);

    // A closed queue does nothing, a second close included.
    CloseWaveOut(state);
    Queue(0);
    PauseWaveOut(state);
    // Still the seven events above: a closed queue neither writes, pauses nor closes again.
    EXPECT_EQ(log.Events().size(), 7u);
}

TEST(WaveOut, AMovieWithoutSoundOpensNoDevice) {
    EngineMovieSpec spec;
    spec.frames = 0;
    spec.sound = SoundLayout::None;
    auto disk = LoadFromBytes(BuildEngineMovie(spec));
    ASSERT_TRUE(disk.movie);
    EventLog log;
    auto device = std::make_shared<FakeDeviceControl>(log);
    WaveOutState state;

    OpenWaveOut(state, *disk.movie, device->Factory()(), {});
    // The data pointer goes nowhere: with no sound there is no device and no header to receive it.
    QueueWaveBuffer(state, 0, 10, disk.movie->Picture().pixels.data());
    CloseWaveOut(state);

    EXPECT_FALSE(WaveOutIsOpen(state));
    EXPECT_TRUE(state.WaveHeaders.empty());
    EXPECT_TRUE(log.Events().empty()) << "the device is not even asked";
}

TEST(WaveOut, ARefusingDeviceLeavesTheQueueClosed) {
    EngineMovieSpec spec;
    spec.frames = 0;
    auto disk = LoadFromBytes(BuildEngineMovie(spec));
    ASSERT_TRUE(disk.movie);
    // A device that refuses to open and no device at all must both leave the state closed, with no
    // headers and a ring duration of zero.
    for (auto* device :
         {static_cast<WaveDevice*>(new RefusingWaveDevice), static_cast<WaveDevice*>(nullptr)}) {
        WaveOutState state;
        OpenWaveOut(state, *disk.movie, std::unique_ptr<WaveDevice>(device), {});
        EXPECT_FALSE(WaveOutIsOpen(state));
        EXPECT_TRUE(state.WaveHeaders.empty());
        EXPECT_EQ(WaveRingDurationMs(state), 0);
    }
}

TEST(WaveOut, OnlyFinishedBuffersSignalTheEvent) {
    auto event = std::make_shared<AutoResetEvent>();
    // WaveOutDone holds only a weak pointer, so a callback that arrives after the event is
    // destroyed finds nothing to signal.
    std::weak_ptr<AutoResetEvent> weak = event;
    WaveOutDone(weak, WaveMessage::Open);
    WaveOutDone(weak, WaveMessage::Close);
    EXPECT_FALSE(event->Wait(0ms));
    WaveOutDone(weak, WaveMessage::Done);
    EXPECT_TRUE(event->Wait(0ms));
    event.reset();
    WaveOutDone(weak, WaveMessage::Done); // the event is gone: nothing happens
}

TEST(AutoResetEvent, SignalsBeforeAWaitCountAsOneAndResetClearsThem) {
    AutoResetEvent event;
    EXPECT_FALSE(event.Wait(0ms));
    event.Signal();
    event.Signal();
    // Two signals before any wait leave one pending: the first wait consumes it and the second
    // finds none.
    EXPECT_TRUE(event.Wait(0ms));
    EXPECT_FALSE(event.Wait(0ms));
    event.Signal();
    event.Reset();
    // Reset discards the pending signal, so even a 1 ms wait times out.
    EXPECT_FALSE(event.Wait(1ms));
}

} // namespace
} // namespace orvane
