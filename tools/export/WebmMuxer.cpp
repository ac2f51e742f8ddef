/*
 * Muxes VP9 video and optional Opus sound into WebM. Begin renders the EBML header, Info and
 * Tracks through libmatroska; Video and Audio queue packets per track and write them in time order
 * into clusters built by hand as EBML bytes. On a regular file the segment's and each cluster's
 * sizes start unknown and are written back, and Finish adds cues for video key frames and a seek
 * head over a reserved Void; on a stream the unknown sizes remain. Calls go Begin, any Video and
 * Audio, then Finish.
 */
#include "WebmMuxer.h"

#include "OutputFile.h"

#include <ebml/EbmlHead.h>
#include <ebml/EbmlSubHead.h>
#include <ebml/IOCallback.h>
#include <matroska/KaxInfo.h>
#include <matroska/KaxInfoData.h>
#include <matroska/KaxSegment.h>
#include <matroska/KaxSemantic.h>
#include <matroska/KaxTrackAudio.h>
#include <matroska/KaxTrackEntryData.h>
#include <matroska/KaxTrackVideo.h>
#include <matroska/KaxTracks.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <optional>

namespace orvane {

namespace {

using namespace libebml;
using namespace libmatroska;

// One timecode tick is a millisecond, so cluster times, block times, cue times and the duration
// are all in milliseconds.
constexpr std::uint64_t kTimeUnitNs = 1000000; // milliseconds
// A block's time is kept relative to its cluster's in 16 bits.
constexpr std::int64_t kMaxClusterSpanMs = 30000;

// The element IDs written here, with their length markers.
constexpr std::uint32_t kSegmentId = 0x18538067;
constexpr std::uint32_t kSeekHeadId = 0x114D9B74;
constexpr std::uint32_t kSeekId = 0x4DBB;
constexpr std::uint32_t kSeekIdId = 0x53AB;
constexpr std::uint32_t kSeekPositionId = 0x53AC;
constexpr std::uint32_t kInfoId = 0x1549A966;
constexpr std::uint32_t kTracksId = 0x1654AE6B;
constexpr std::uint32_t kCuesId = 0x1C53BB6B;
constexpr std::uint32_t kCuePointId = 0xBB;
constexpr std::uint32_t kCueTimeId = 0xB3;
constexpr std::uint32_t kCueTrackPositionsId = 0xB7;
constexpr std::uint32_t kCueTrackId = 0xF7;
constexpr std::uint32_t kCueClusterPositionId = 0xF1;
constexpr std::uint32_t kClusterId = 0x1F43B675;
constexpr std::uint32_t kClusterTimecodeId = 0xE7;
constexpr std::uint32_t kSimpleBlockId = 0xA3;
constexpr std::uint32_t kBlockGroupId = 0xA0;
constexpr std::uint32_t kBlockId = 0xA1;
constexpr std::uint32_t kDiscardPaddingId = 0x75A2;
constexpr std::uint32_t kVoidId = 0xEC;

constexpr std::uint64_t kVideoTrack = 1;
constexpr std::uint64_t kAudioTrack = 2;
// An 8-byte size field: "unknown" until it is written back.
constexpr std::uint8_t kUnknownSize[8] = {0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
// The seek head's room: three Seeks of 21 bytes (8-byte positions) in a
// 5-byte head, so that it can be written over a Void of the same size.
constexpr std::size_t kSeekHeadBytes = 5 + 3 * 21;

// EBML bytes, built in memory before they are written.
class Bytes {
  public:
    // IDs keep their own length-marker bits, so they go out big-endian in as many bytes as their
    // value needs: 0x1F43B675 takes four, 0xE7 one.
    void Id(std::uint32_t id) {
        int n = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
        while (n-- > 0)
            b_.push_back(static_cast<std::uint8_t>(id >> (8 * n)));
    }
    // A size in the fewest bytes (sizes here are far below 2^56 - 1).
    void Size(std::uint64_t size) {
        // Takes the fewest bytes whose all-ones value, reserved for unknown, is above the size:
        // 126 is 0xFE, but 127 needs two bytes, 0x407F.
        int n = 1;
        while (n < 8 && size >= (std::uint64_t{1} << (7 * n)) - 1)
            ++n;
        const std::uint64_t marked = size | (std::uint64_t{1} << (7 * n));
        for (int i = n - 1; i >= 0; --i)
            b_.push_back(static_cast<std::uint8_t>(marked >> (8 * i)));
    }
    // A size in eight bytes, so that it can be written back in place.
    void Size8(std::uint64_t size) {
        // 0x01 marks an eight-byte length and seven value bytes follow, so the field is as wide as
        // kUnknownSize and can overwrite it.
        b_.push_back(0x01);
        for (int i = 6; i >= 0; --i)
            b_.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    }
    void Raw(const void* data, std::size_t n) {
        const auto* p = static_cast<const std::uint8_t*>(data);
        b_.insert(b_.end(), p, p + n);
    }
    void Uint(std::uint32_t id, std::uint64_t value) {
        // The fewest bytes holding the value, at least one: 0 is one zero byte, 300 is 0x01 0x2C.
        int n = 1;
        while (n < 8 && (value >> (8 * n)) != 0)
            ++n;
        Id(id);
        Size(static_cast<std::uint64_t>(n));
        for (int i = n - 1; i >= 0; --i)
            b_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // A positive signed integer: the top bit of its first byte clear.
    void Int(std::uint32_t id, std::int64_t value) {
        const auto v = static_cast<std::uint64_t>(value);
        int n = 1;
        // Grows until the value's bits all lie below the top bit of n bytes: 127 fits one byte,
        // 128 needs two, 0x00 0x80.
        while (n < 8 && (v >> (8 * n - 1)) != 0)
            ++n;
        Id(id);
        Size(static_cast<std::uint64_t>(n));
        for (int i = n - 1; i >= 0; --i)
            b_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    }
    void Master(std::uint32_t id, const Bytes& content) {
        Id(id);
        Size(content.b_.size());
        Raw(content.b_.data(), content.b_.size());
    }
    const std::vector<std::uint8_t>& Get() const { return b_; }

  private:
    std::vector<std::uint8_t> b_;
};

// libmatroska's head elements go through this; remembers the first failure
// and where the file has got to.
class StreamIo : public IOCallback {
  public:
    explicit StreamIo(OutputFile& file) : file_(file) {}
    uint32 read(void*, size_t) override { return 0; }
    void setFilePointer(int64, seek_mode) override {}
    // After the first failure, later bytes are dropped but still counted and reported as written,
    // so rendering carries on with positions intact and the failure comes out through Status.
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

    Result<> Write(const Bytes& bytes) {
        write(bytes.Get().data(), bytes.Get().size());
        return Status();
    }
    // Writes `bytes` again at `at` (a position already written) and comes
    // back to the end. Only for a regular file.
    Result<> WriteBack(std::uint64_t at, const Bytes& bytes) {
        if (failure_)
            return *failure_;
        std::FILE* f = file_.Stream();
        // Seeks the FILE directly, leaving position_ at the end of what has been written.
        if (fseeko(f, static_cast<off_t>(at), SEEK_SET) != 0) {
            failure_ = Failure(file_.Path() + ": cannot be written back into: " +
                               std::string(std::strerror(errno)));
            return *failure_;
        }
        // After rewriting, the stream is put back at the end so later elements are appended, not
        // written over the head.
        if (auto written = file_.Write(bytes.Get().data(), bytes.Get().size()); !written)
            failure_ = written.Error();
        else if (fseeko(f, 0, SEEK_END) != 0)
            failure_ = Failure(file_.Path() + ": cannot be written back into: " +
                               std::string(std::strerror(errno)));
        return Status();
    }

  private:
    OutputFile& file_;
    std::uint64_t position_ = 0;
    std::optional<Failure> failure_;
};

// A compressed frame waiting in its track's queue; a positive discardNs marks the sound packet
// written as a BlockGroup with DiscardPadding.
struct Packet {
    bool video = false;
    std::int64_t timeMs = 0;
    bool key = false;
    std::int64_t discardNs = 0;
    std::vector<std::uint8_t> data;
};

struct CuePoint {
    std::int64_t timeMs = 0;
    std::uint64_t clusterPosition = 0; // from the segment's data
};

} // namespace

struct WebmMuxer::State {
    std::unique_ptr<StreamIo> io;
    KaxSegment segment;    // holds the head's elements
    bool seekable = false; // a regular file: sizes, cues and seek head are written back
    bool sound = false;
    std::uint64_t segmentData = 0; // where the segment's data starts in the file
    std::uint64_t seekHeadAt = 0, infoAt = 0, tracksAt = 0; // file positions
    bool clusterOpen = false;
    std::uint64_t clusterAt = 0; // the cluster's ID in the file
    // Time of the cluster's first packet in ms; each block's time is stored relative to it.
    std::int64_t clusterStart = 0;
    std::vector<CuePoint> cues;
    std::deque<Packet> video;
    std::deque<Packet> audio;

    // Writes the closed cluster's size into the 8-byte field after its 4-byte ID: a cluster at
    // 1000 ending at 5012 holds 5012 - (1000 + 4 + 8) = 4000 bytes.
    Result<> CloseCluster() {
        if (!clusterOpen)
            return {};
        clusterOpen = false;
        // On a stream the size stays unknown, and only an earlier write failure is reported.
        if (!seekable)
            return io->Status();
        const std::uint64_t end = io->getFilePointer();
        Bytes size;
        size.Size8(end - (clusterAt + 4 + 8));
        return io->WriteBack(clusterAt + 4, size);
    }

    Result<> Write(const Packet& p) {
        // A cluster starts for the first packet, each video key frame, a packet over 30000 ms past
        // the cluster's start, or one before it, so relative times stay between 0 and 30000.
        const bool newCluster = !clusterOpen || (p.video && p.key) ||
                                p.timeMs - clusterStart > kMaxClusterSpanMs ||
                                p.timeMs < clusterStart;
        if (newCluster) {
            if (auto closed = CloseCluster(); !closed)
                return closed;
            clusterAt = io->getFilePointer();
            clusterStart = p.timeMs;
            clusterOpen = true;
            // Only clusters begun by a video key frame get a cue, positioned from the segment's
            // data.
            if (p.video && p.key)
                cues.push_back({p.timeMs, clusterAt - segmentData});
            Bytes head;
            head.Id(kClusterId);
            head.Raw(kUnknownSize, sizeof kUnknownSize);
            head.Uint(kClusterTimecodeId, static_cast<std::uint64_t>(p.timeMs));
            if (auto written = io->Write(head); !written)
                return written;
        }
        // Between 0 and 30000 here, so the 16-bit field keeps it exactly; written big-endian after
        // the track number.
        const auto relative = static_cast<std::uint16_t>(p.timeMs - clusterStart);
        Bytes block;
        // 1 and 2 are below 127, so Size writes the single bytes 0x81 and 0x82 a block header
        // expects.
        block.Size(p.video ? kVideoTrack : kAudioTrack); // the track number, as a size
        block.Raw(std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(relative >> 8),
                                              static_cast<std::uint8_t>(relative & 0xFF)}
                      .data(),
                  2);
        if (p.discardNs > 0) {
            // The last sound packet, with the length of its end the player
            // drops. A Block has no key flag: a group without references is one.
            block.Raw("\0", 1);
            block.Raw(p.data.data(), p.data.size());
            Bytes group;
            // The Block's header is the track, the relative time and a zero flags byte, followed
            // by the payload; the group adds DiscardPadding in nanoseconds as a signed integer.
            group.Master(kBlockId, block);
            group.Int(kDiscardPaddingId, p.discardNs);
            Bytes element;
            element.Master(kBlockGroupId, group);
            return io->Write(element);
        }
        // 0x80 is the SimpleBlock key flag: set on every sound packet, on video only when the
        // encoder marked a key frame.
        const std::uint8_t flags = (!p.video || p.key) ? 0x80 : 0x00;
        block.Raw(&flags, 1);
        Bytes head;
        head.Id(kSimpleBlockId);
        // The size counts the 4-byte block header (track, time, flags) and the payload, which is
        // then written straight from the packet instead of copied into Bytes.
        head.Size(block.Get().size() + p.data.size());
        head.Raw(block.Get().data(), block.Get().size());
        if (auto written = io->Write(head); !written)
            return written;
        io->write(p.data.data(), p.data.size());
        return io->Status();
    }

    // Writes held packets in time order while both tracks have some (or all).
    Result<> Flush(bool all) {
        while (!video.empty() || !audio.empty()) {
            // With sound, both queues need a packet before either is written, so each packet can
            // be compared with the other track's next one; without sound, video alone is enough.
            const bool bothKnown = !video.empty() && (!audio.empty() || !sound);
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

    // The cues, the seek head over the Void kept for it, and the segment's size.
    Result<> FinishFile() {
        // The Cues go after the last cluster; their start is kept for the seek head.
        const std::uint64_t cuesAt = io->getFilePointer();
        Bytes cuePoints;
        for (const CuePoint& c : cues) {
            Bytes positions;
            positions.Uint(kCueTrackId, kVideoTrack);
            positions.Uint(kCueClusterPositionId, c.clusterPosition);
            Bytes point;
            point.Uint(kCueTimeId, static_cast<std::uint64_t>(c.timeMs));
            point.Master(kCueTrackPositionsId, positions);
            cuePoints.Master(kCuePointId, point);
        }
        Bytes cuesElement;
        cuesElement.Master(kCuesId, cuePoints);
        if (auto written = io->Write(cuesElement); !written)
            return written;

        Bytes seeks;
        // Each Seek is 21 bytes: a 2-byte ID and a size byte, then 18 bytes of SeekID (2 + 1 + 4)
        // and SeekPosition (2 + 1 + 8); three fill the 63 bytes after the 5-byte head.
        for (const auto& [id, at] : {std::pair{kInfoId, infoAt}, std::pair{kTracksId, tracksAt},
                                     std::pair{kCuesId, cuesAt}}) {
            Bytes seek;
            seek.Id(kSeekIdId);
            seek.Size(4);
            seek.Id(id);
            seek.Id(kSeekPositionId);
            // The position always takes eight bytes, so the seek head's length never depends on
            // where the elements lie.
            seek.Size(8);
            const std::uint64_t position = at - segmentData;
            for (int i = 7; i >= 0; --i) {
                const auto byte = static_cast<std::uint8_t>(position >> (8 * i));
                seek.Raw(&byte, 1);
            }
            seeks.Master(kSeekId, seek);
        }
        Bytes seekHead;
        seekHead.Master(kSeekHeadId, seeks);
        if (auto written = io->WriteBack(seekHeadAt, seekHead); !written)
            return written;

        Bytes size;
        // From the segment's first data byte to the end; the 8-byte size field ends just before
        // segmentData.
        size.Size8(io->getFilePointer() - segmentData);
        return io->WriteBack(segmentData - 8, size);
    }
};

WebmMuxer::WebmMuxer() : state_(std::make_unique<State>()) {}
WebmMuxer::~WebmMuxer() = default;

Result<> WebmMuxer::Begin(OutputFile& out, const WebmTracks& t) {
    State& st = *state_;
    try {
        // Exceptions thrown while building or rendering the head are caught below and returned as
        // a Failure.
        st.io = std::make_unique<StreamIo>(out);
        EbmlHead head;
        GetChild<EDocType>(head).SetValue("webm");
        GetChild<EDocTypeVersion>(head).SetValue(4);
        GetChild<EDocTypeReadVersion>(head).SetValue(2);
        head.Render(*st.io, true);

        // The segment's size is "unknown" (all ones) until a regular file
        // is finished; a stream's end is the segment's end.
        st.seekable = !out.InPlace();
        st.sound = t.sound;
        Bytes segmentHead;
        segmentHead.Id(kSegmentId);
        segmentHead.Raw(kUnknownSize, sizeof kUnknownSize);
        if (auto written = st.io->Write(segmentHead); !written)
            return written;
        // Offsets in seeks and cues are counted from here, just after the segment's 8-byte size
        // field.
        st.segmentData = st.io->getFilePointer();
        if (st.seekable) {
            // Room for the seek head, written once the cues' place is known.
            Bytes room;
            room.Id(kVoidId);
            // A 1-byte ID and an 8-byte size leave 68 - 9 = 59 zero bytes, making the Void exactly
            // as long as the seek head written over it.
            room.Size8(kSeekHeadBytes - 9);
            room.Raw(std::vector<std::uint8_t>(kSeekHeadBytes - 9).data(), kSeekHeadBytes - 9);
            st.seekHeadAt = st.io->getFilePointer();
            if (auto written = st.io->Write(room); !written)
                return written;
        }

        auto& info = GetChild<KaxInfo>(st.segment);
        GetChild<KaxTimecodeScale>(info).SetValue(kTimeUnitNs);
        auto& duration = GetChild<KaxDuration>(info);
        duration.SetPrecision(EbmlFloat::FLOAT_64);
        duration.SetValue(t.durationMs);
        GetChild<KaxMuxingApp>(info).SetValueUTF8("orvane-export");
        GetChild<KaxWritingApp>(info).SetValueUTF8("orvane-export");
        st.infoAt = st.io->getFilePointer();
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
            // Colour range 2 is full range: the planes hold RGB values unscaled.
            GetChild<KaxVideoColourRange>(colour).SetValue(2);
        }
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
        }
        st.tracksAt = st.io->getFilePointer();
        tracks.Render(*st.io);
    } catch (const std::exception& e) {
        return Failure(std::string("the WebM head cannot be made: ") + e.what());
    }
    // Write failures during rendering are not thrown; they are kept by StreamIo and returned here.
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
    if (auto closed = st.CloseCluster(); !closed)
        return closed;
    // Only seekable output gets cues, a seek head and a segment size; on a stream any kept failure
    // is returned.
    return st.seekable ? st.FinishFile() : st.io->Status();
}

} // namespace orvane
