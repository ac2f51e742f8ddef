// The part every pulling sound device shares: buffers handed on in order from
// where they lie, the output level applied to what is handed on (never to the
// ring), silence only at whole sample frames, and a done report per buffer.
#include "platform/PullWaveDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvane {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A backend whose stream never plays by itself: the test pulls.
class PulledByTest final : public PullWaveDevice {
  public:
    using PullWaveDevice::PullWaveDevice;
    ~PulledByTest() override { Close(); }

    Bytes PullBytes(std::size_t n) {
        Bytes block(n, 0xAA);
        Pull(block.data(), block.size());
        return block;
    }
    bool running = false;

  private:
    bool OpenStream(const WaveFormat&) override { return true; }
    void PauseStream() override { running = false; }
    void RestartStream() override { running = true; }
    void CloseStream() override { running = false; }
};

WaveFormat Format(int bits, int channels) {
    WaveFormat f;
    f.nChannels = static_cast<std::uint16_t>(channels);
    f.wBitsPerSample = static_cast<std::uint16_t>(bits);
    f.nBlockAlign = static_cast<std::uint16_t>(channels * bits / 8);
    f.nSamplesPerSec = 22050;
    return f;
}

struct Opened {
    std::shared_ptr<OutputLevel> level = std::make_shared<OutputLevel>();
    PulledByTest device{level};
    int done = 0;
    Opened(int bits, int channels) {
        EXPECT_TRUE(device.Open(Format(bits, channels),
                                [this](WaveMessage m) { done += m == WaveMessage::Done ? 1 : 0; }));
    }
    void Write(WaveHeader& h, Bytes& ring) {
        h.lpData = ring.data();
        h.dwBufferLength = static_cast<std::uint32_t>(ring.size());
        device.Write(h);
    }
};

TEST(PullWaveDevice, HandsOnTheBuffersAtTheOutputLevelAndLeavesTheRingAlone) {
    const struct {
        const char* name;
        int bits, channels, volume;
        bool muted;
        Bytes ring;
        Bytes heard; // pulled 2 bytes more than the ring holds
    } cases[] = {
        {"8-bit at 100 %", 8, 1, 100, false, {0x10, 0xF0}, {0x10, 0xF0, 0x80, 0x80}},
        {"8-bit at 50 %", 8, 1, 50, false, {0x00, 0xF0}, {0x40, 0xB8, 0x80, 0x80}},
        {"16-bit at 50 %",
         16,
         1,
         50,
         false,
         {0x00, 0x10, 0x00, 0xF0},
         {0x00, 0x08, 0x00, 0xF8, 0, 0}},
        {"16-bit stereo muted", 16, 2, 100, true, {1, 2, 3, 4}, {0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Opened o(c.bits, c.channels);
        EXPECT_TRUE(o.device.running);
        o.level->SetVolume(c.volume);
        o.level->SetMuted(c.muted);
        Bytes ring = c.ring;
        WaveHeader h;
        o.Write(h, ring);
        EXPECT_EQ(o.device.PullBytes(ring.size() + 2), c.heard);
        EXPECT_EQ(ring, c.ring) << "the ring is never scaled";
        EXPECT_EQ(o.done, 1) << "a muted buffer still finishes, so the pictures keep their pace";
        EXPECT_TRUE(h.dwFlags.load() & kWaveHeaderDone);
    }
}

TEST(PullWaveDevice, PadsOnlyWholeSampleFramesAndTakesANewLevelAtTheNextBlock) {
    Opened o(16, 2); // 4 bytes a sample frame
    Bytes first = {1, 0, 2, 0, 3, 0};
    Bytes second = {4, 0, 5, 0, 6, 0, 7, 0, 8, 0};
    WaveHeader a, b;
    o.Write(a, first);
    // One and a half frames queued: one frame goes, silence after it; the
    // half frame waits for the buffer that completes it.
    EXPECT_EQ(o.device.PullBytes(8), (Bytes{1, 0, 2, 0, 0, 0, 0, 0}));
    EXPECT_EQ(o.done, 0);
    o.Write(b, second);
    o.level->SetVolume(50);
    EXPECT_EQ(o.device.PullBytes(8), (Bytes{1, 0, 2, 0, 2, 0, 3, 0}));
    EXPECT_EQ(o.done, 1);
    // Reset gives back what is left, each buffer reported done.
    o.device.Reset();
    EXPECT_EQ(o.done, 2);
    EXPECT_EQ(o.device.PullBytes(4), (Bytes{0, 0, 0, 0}));
}

} // namespace
} // namespace orvane
