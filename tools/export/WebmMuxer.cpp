#include "WebmMuxer.h"

#include "OutputFile.h"

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <ebml/IOCallback.h>
#include <matroska/KaxBlock.h>
#include <matroska/KaxBlockData.h>
#include <matroska/KaxCluster.h>
#include <matroska/KaxClusterData.h>
#include <matroska/KaxCues.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxInfoData.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTrackAudio.h>
#include <matroska/KaxTrackEntryData.h>
#include <matroska/KaxTrackVideo.h>
#include <matroska/KaxTracks.h>

#include <deque>
#include <exception>
#include <optional>

namespace orvane {

namespace {

using namespace libebml;
using namespace libmatroska;

constexpr std::uint64_t kTimeUnitNs = 1000000; // milliseconds
// A block's time is kept relative to its cluster's in 16 bits.
constexpr std::int64_t kMaxClusterSpanMs = 30000;

// Writes forward only; remembers the first failure.
class StreamIo : public IOCallback {
  public:
    explicit StreamIo(OutputFile& file) : file_(file) {}
    uint32 read(void*, size_t) override { return 0; }
    void setFilePointer(int64, seek_mode) override {}
    size_t write(const void* data, size_t size) override {
        if (!failure_) {
            if (auto written = file_.Write(data, size); !written)
                failure_ = written.Error();
        }
        position_ += size;
        return size;
    }
    uint64 getFilePointer() override { return position_; }
    void close() override {}
    Result<> Status() const { return failure_ ? Result<>(*failure_) : Result<>(); }

  private:
    OutputFile& file_;
    std::uint64_t position_ = 0;
    std::optional<Failure> failure_;
};

struct Packet {
    bool video = false;
    std::int64_t timeMs = 0;
    bool key = false;
    std::int64_t discardNs = 0;
    std::vector<std::uint8_t> data;
};

} // namespace

struct WebmMuxer::State {
    std::unique_ptr<StreamIo> io;
    KaxSegment segment;
    KaxTrackEntry* videoTrack = nullptr;
    KaxTrackEntry* audioTrack = nullptr;
    KaxCues cues; // the clusters report block positions here; not written
    std::unique_ptr<KaxCluster> cluster;
    std::int64_t clusterStart = 0;
    std::deque<Packet> video;
    std::deque<Packet> audio;

    Result<> CloseCluster() {
        if (!cluster)
            return {};
        cluster->Render(*io, cues);
        cluster.reset();
        return io->Status();
    }

    Result<> Write(Packet& p) {
        const bool newCluster = !cluster || (p.video && p.key) ||
                                p.timeMs - clusterStart > kMaxClusterSpanMs ||
                                p.timeMs < clusterStart;
        if (newCluster) {
            if (auto closed = CloseCluster(); !closed)
                return closed;
            cluster = std::make_unique<KaxCluster>();
            cluster->SetParent(segment);
            cluster->InitTimecode(static_cast<uint64>(p.timeMs), static_cast<int64>(kTimeUnitNs));
            GetChild<KaxClusterTimecode>(*cluster).SetValue(static_cast<uint64>(p.timeMs));
            clusterStart = p.timeMs;
        }
        KaxTrackEntry& track = p.video ? *videoTrack : *audioTrack;
        // The block copies the bytes (its buffer is internal) and frees them.
        auto* buffer =
            new DataBuffer(p.data.data(), static_cast<uint32>(p.data.size()), nullptr, true);
        const auto timeNs = static_cast<uint64>(p.timeMs) * kTimeUnitNs;
        if (p.discardNs > 0) {
            auto& group = AddNewChild<KaxBlockGroup>(*cluster);
            group.SetParent(*cluster);
            group.AddFrame(track, timeNs, *buffer, LACING_NONE);
            GetChild<KaxDiscardPadding>(group).SetValue(p.discardNs);
        } else {
            auto& block = AddNewChild<KaxSimpleBlock>(*cluster);
            block.SetParent(*cluster);
            block.AddFrame(track, timeNs, *buffer, LACING_NONE);
            block.SetKeyframe(!p.video || p.key);
        }
        return {};
    }

    // Writes held packets in time order while both tracks have some (or all).
    Result<> Flush(bool all) {
        while (!video.empty() || !audio.empty()) {
            const bool bothKnown = !video.empty() && (!audio.empty() || audioTrack == nullptr);
            if (!all && !bothKnown)
                return {};
            std::deque<Packet>* from = nullptr;
            if (video.empty())
                from = &audio;
            else if (audio.empty())
                from = &video;
            else
                from = audio.front().timeMs < video.front().timeMs ? &audio : &video;
            if (auto written = Write(from->front()); !written)
                return written;
            from->pop_front();
        }
        return {};
    }
};

WebmMuxer::WebmMuxer() : state_(std::make_unique<State>()) {}
WebmMuxer::~WebmMuxer() = default;

Result<> WebmMuxer::Begin(OutputFile& out, const WebmTracks& t) {
    State& st = *state_;
    try {
        st.io = std::make_unique<StreamIo>(out);
        EbmlHead head;
        GetChild<EDocType>(head).SetValue("webm");
        GetChild<EDocTypeVersion>(head).SetValue(4);
        GetChild<EDocTypeReadVersion>(head).SetValue(2);
        head.Render(*st.io, true);

        // The segment's ID and the "unknown" size (all ones): the file is
        // written forward only, and its end is the segment's end.
        const std::uint8_t segmentHead[] = {0x18, 0x53, 0x80, 0x67, 0x01, 0xFF,
                                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
        st.io->write(segmentHead, sizeof segmentHead);

        auto& info = GetChild<KaxInfo>(st.segment);
        GetChild<KaxTimecodeScale>(info).SetValue(kTimeUnitNs);
        auto& duration = GetChild<KaxDuration>(info);
        duration.SetPrecision(EbmlFloat::FLOAT_64);
        duration.SetValue(t.durationMs);
        GetChild<KaxMuxingApp>(info).SetValueUTF8("orvane-export");
        GetChild<KaxWritingApp>(info).SetValueUTF8("orvane-export");
        info.Render(*st.io);

        auto& tracks = GetChild<KaxTracks>(st.segment);
        auto& video = GetChild<KaxTrackEntry>(tracks);
        video.SetGlobalTimecodeScale(kTimeUnitNs);
        GetChild<KaxTrackNumber>(video).SetValue(1);
        GetChild<KaxTrackUID>(video).SetValue(1);
        GetChild<KaxTrackType>(video).SetValue(track_video);
        GetChild<KaxCodecID>(video).SetValue("V_VP9");
        GetChild<KaxTrackFlagLacing>(video).SetValue(0);
        auto& picture = GetChild<KaxTrackVideo>(video);
        GetChild<KaxVideoPixelWidth>(picture).SetValue(static_cast<uint64>(t.width));
        GetChild<KaxVideoPixelHeight>(picture).SetValue(static_cast<uint64>(t.height));
        if (t.rgbPlanes) {
            // Identity matrix: the planes are green, blue and red as they are.
            auto& colour = GetChild<KaxVideoColour>(picture);
            GetChild<KaxVideoColourMatrix>(colour).SetValue(0);
            GetChild<KaxVideoColourRange>(colour).SetValue(2);
        }
        st.videoTrack = &video;
        if (t.sound) {
            auto& audio = GetNextChild<KaxTrackEntry>(tracks, video);
            audio.SetGlobalTimecodeScale(kTimeUnitNs);
            GetChild<KaxTrackNumber>(audio).SetValue(2);
            GetChild<KaxTrackUID>(audio).SetValue(2);
            GetChild<KaxTrackType>(audio).SetValue(track_audio);
            GetChild<KaxCodecID>(audio).SetValue("A_OPUS");
            GetChild<KaxTrackFlagLacing>(audio).SetValue(0);
            GetChild<KaxCodecPrivate>(audio).CopyBuffer(t.opusHead.data(),
                                                        static_cast<uint32>(t.opusHead.size()));
            GetChild<KaxCodecDelay>(audio).SetValue(t.codecDelayNs);
            GetChild<KaxSeekPreRoll>(audio).SetValue(80000000); // 80 ms, as Opus needs
            auto& sound = GetChild<KaxTrackAudio>(audio);
            GetChild<KaxAudioSamplingFreq>(sound).SetValue(48000.0);
            GetChild<KaxAudioChannels>(sound).SetValue(static_cast<uint64>(t.channels));
            st.audioTrack = &audio;
        }
        tracks.Render(*st.io);
    } catch (const std::exception& e) {
        return Failure(std::string("the WebM head cannot be made: ") + e.what());
    }
    return st.io->Status();
}

Result<> WebmMuxer::Video(const std::uint8_t* data, std::size_t size, std::int64_t timeMs,
                          bool key) {
    State& st = *state_;
    st.video.push_back({true, timeMs, key, 0, std::vector<std::uint8_t>(data, data + size)});
    return st.Flush(false);
}

Result<> WebmMuxer::Audio(const std::uint8_t* data, std::size_t size, std::int64_t timeMs,
                          std::int64_t discardNs) {
    State& st = *state_;
    st.audio.push_back(
        {false, timeMs, true, discardNs, std::vector<std::uint8_t>(data, data + size)});
    return st.Flush(false);
}

Result<> WebmMuxer::Finish() {
    State& st = *state_;
    if (auto flushed = st.Flush(true); !flushed)
        return flushed;
    return st.CloseCluster();
}

} // namespace orvane
