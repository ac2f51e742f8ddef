/*
 * Reads the WebM and animated WebP outputs back with libwebm's parser, libvpx and libwebp's
 * demuxer so that tests can compare them with the raw frames. ParseWebm feeds the file to a
 * webm::WebmParser with a Collect callback, which fills one ReadWebm with the document type, the
 * segment and cluster layout, seeks, cues, track settings and each frame's bytes, sorted into
 * video or audio by track number. DecodeVp9 takes those video blocks in order and turns each
 * decoded image into packed RGB. DecodeWebp gives each composed animation frame with its end time.
 */
#include "ShareReadBack.h"

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>
#include <webm/callback.h>
#include <webm/file_reader.h>
#include <webm/status.h>
#include <webm/webm_parser.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstdio>

namespace orvane::testing {
namespace {

// Writes straight into the caller's ReadWebm. Between callbacks it keeps the video track number,
// the current cluster's timecode, the block being read, and the block stored last, so that a later
// BlockGroup end can attach its discard padding.
class Collect : public webm::Callback {
  public:
    explicit Collect(ReadWebm& out) : out_(out) {}

    webm::Status OnEbml(const webm::ElementMetadata&, const webm::Ebml& ebml) override {
        out_.docType = ebml.doc_type.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSegmentBegin(const webm::ElementMetadata& m, webm::Action* action) override {
        // Seek positions and cue cluster positions are counted from the first byte after the
        // Segment's header. That is why element positions are stored minus this offset.
        out_.segmentData = m.position + m.header_size;
        out_.segmentSize = Size(m);
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSeek(const webm::ElementMetadata&, const webm::Seek& seek) override {
        out_.seeks.push_back({static_cast<std::uint32_t>(seek.id.value()), seek.position.value()});
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnCuePoint(const webm::ElementMetadata&, const webm::CuePoint& point) override {
        for (const auto& p : point.cue_track_positions)
            out_.cues.push_back(
                {point.time.value(), p.value().track.value(), p.value().cluster_position.value()});
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnElementBegin(const webm::ElementMetadata& m, webm::Action* action) override {
        // Only Info, Tracks and Cues are recorded, so that ExpectSeekable can match each against
        // its Seek entry. This depends on OnSegmentBegin having set segmentData first.
        if (m.id == webm::Id::kInfo || m.id == webm::Id::kTracks || m.id == webm::Id::kCues)
            out_.elements.push_back(
                {static_cast<std::uint32_t>(m.id), m.position - out_.segmentData});
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnInfo(const webm::ElementMetadata&, const webm::Info& info) override {
        out_.timeUnitNs = info.timecode_scale.value();
        out_.durationUnits = info.duration.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnTrackEntry(const webm::ElementMetadata&, const webm::TrackEntry& t) override {
        if (t.track_type.value() == webm::TrackType::kVideo) {
            out_.videoCodec = t.codec_id.value();
            out_.width = static_cast<int>(t.video.value().pixel_width.value());
            out_.height = static_cast<int>(t.video.value().pixel_height.value());
            // Until a video TrackEntry is seen, track 1 counts as video. Blocks of every other
            // track number land in the audio list.
            videoTrack_ = t.track_number.value();
        } else if (t.track_type.value() == webm::TrackType::kAudio) {
            out_.audioCodec = t.codec_id.value();
            out_.channels = static_cast<int>(t.audio.value().channels.value());
            out_.samplingRate = t.audio.value().sampling_frequency.value();
            out_.codecDelayNs = t.codec_delay.value();
            out_.codecPrivate = t.codec_private.value();
        }
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnClusterBegin(const webm::ElementMetadata& m, const webm::Cluster& c,
                                webm::Action* action) override {
        // Block timecodes are signed offsets from this value. Start adds them, so a cluster at
        // 1000 with a block at -20 gives 980 units.
        clusterTime_ = static_cast<std::int64_t>(c.timecode.value());
        out_.clusters.push_back({m.position, Size(m), clusterTime_});
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnSimpleBlockBegin(const webm::ElementMetadata&, const webm::SimpleBlock& b,
                                    webm::Action* action) override {
        Start(b.track_number, b.timecode, b.is_key_frame);
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnBlockBegin(const webm::ElementMetadata&, const webm::Block& b,
                              webm::Action* action) override {
        // A Block inside a BlockGroup has no key flag of its own here, so it is recorded as a key
        // frame.
        Start(b.track_number, b.timecode, true);
        *action = webm::Action::kRead;
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnBlockGroupEnd(const webm::ElementMetadata&,
                                 const webm::BlockGroup& group) override {
        // The group's end comes after OnFrame has stored its block, so last_ points at that block.
        // Groups without padding leave discardNs at its default.
        if (group.discard_padding.is_present() && last_ != nullptr)
            last_->discardNs = group.discard_padding.value();
        return webm::Status(webm::Status::kOkCompleted);
    }
    webm::Status OnFrame(const webm::FrameMetadata&, webm::Reader* reader,
                         std::uint64_t* remaining) override {
        std::vector<std::uint8_t>& data = pending_.data;
        // The reader may hand over fewer bytes than asked. Each pass grows the buffer, shrinks it
        // back to what arrived, and loops until nothing remains. kOkPartial counts as progress;
        // any other non-ok status is passed back to the parser.
        while (*remaining > 0) {
            const std::size_t at = data.size();
            data.resize(at + *remaining);
            std::uint64_t got = 0;
            const webm::Status s =
                reader->Read(static_cast<std::size_t>(*remaining), data.data() + at, &got);
            data.resize(at + got);
            *remaining -= got;
            if (!s.completed_ok() && s.code != webm::Status::kOkPartial)
                return s;
        }
        auto& list = pending_.track == videoTrack_ ? out_.video : out_.audio;
        list.push_back(std::move(pending_));
        // This points at the element just appended. OnBlockGroupEnd reads it before the next frame
        // is stored.
        last_ = &list.back();
        // Resetting after the move keeps the next block from starting with this one's leftover
        // state.
        pending_ = {};
        return webm::Status(webm::Status::kOkCompleted);
    }

  private:
    static std::uint64_t Size(const webm::ElementMetadata& m) {
        // Live streams write elements with unknown sizes. Mapping them to kUnknownSize lets tests
        // compare against one constant.
        return m.size == webm::kUnknownElementSize ? kUnknownSize : m.size;
    }
    void Start(std::uint64_t track, std::int16_t relative, bool key) {
        pending_ = {};
        pending_.track = track;
        pending_.timeMs = clusterTime_ + relative;
        pending_.key = key;
    }
    ReadWebm& out_;
    std::uint64_t videoTrack_ = 1;
    std::int64_t clusterTime_ = 0;
    WebmBlock pending_;
    WebmBlock* last_ = nullptr;
};

} // namespace

ReadWebm ParseWebm(const std::string& path) {
    ReadWebm out;
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return out;
    // The file size lets tests check that a sized Segment ends exactly at the end of the file.
    std::fseek(file, 0, SEEK_END);
    out.fileSize = static_cast<std::uint64_t>(std::ftell(file));
    std::fseek(file, 0, SEEK_SET);
    webm::FileReader reader(file);
    Collect collect(out);
    webm::WebmParser parser;
    // ok is set only when the parser reaches a completed status. A file that cannot be opened
    // returns the default ReadWebm.
    out.ok = parser.Feed(&collect, &reader).completed_ok();
    return out;
}

DecodedVideo DecodeVp9(const std::vector<WebmBlock>& blocks) {
    DecodedVideo out;
    vpx_codec_ctx_t codec;
    if (vpx_codec_dec_init(&codec, vpx_codec_vp9_dx(), nullptr, 0) != VPX_CODEC_OK) {
        out.error = "no VP9 decoder";
        return out;
    }
    for (const WebmBlock& b : blocks) {
        // Any decode failure stops the whole run with libvpx's message, and ok stays false.
        if (vpx_codec_decode(&codec, b.data.data(), static_cast<unsigned>(b.data.size()), nullptr,
                             0) != VPX_CODEC_OK) {
            out.error = vpx_codec_error(&codec);
            vpx_codec_destroy(&codec);
            return out;
        }
        vpx_codec_iter_t iter = nullptr;
        // One decode call can yield zero or more images. Each image is appended, and width and
        // height keep the last image's size.
        while (vpx_image_t* img = vpx_codec_get_frame(&codec, &iter)) {
            const int w = static_cast<int>(img->d_w);
            const int h = static_cast<int>(img->d_h);
            out.width = w;
            out.height = h;
            // Only a 4:4:4 image in the sRGB colour space holds plain colour planes; anything else
            // is treated as limited-range YUV.
            out.rgbPlanes = img->fmt == VPX_IMG_FMT_I444 && img->cs == VPX_CS_SRGB;
            Rgb rgb(static_cast<std::size_t>(w) * h * 3);
            for (int y = 0; y < h; ++y) {
                for (int x = 0; x < w; ++x) {
                    std::uint8_t* px = &rgb[(static_cast<std::size_t>(y) * w + x) * 3];
                    // Subsampled chroma planes are read at half coordinates, so pixel x = 5 uses
                    // chroma column 2.
                    const int sx = img->x_chroma_shift != 0 ? x >> 1 : x;
                    const int sy = img->y_chroma_shift != 0 ? y >> 1 : y;
                    const int yy = img->planes[0][y * img->stride[0] + x];
                    const int u = img->planes[1][sy * img->stride[1] + sx];
                    const int v = img->planes[2][sy * img->stride[2] + sx];
                    if (out.rgbPlanes) {
                        // In the RGB form the planes hold G, B and R in Y, U, V order, so they are
                        // reordered here.
                        px[0] = static_cast<std::uint8_t>(v);
                        px[1] = static_cast<std::uint8_t>(yy);
                        px[2] = static_cast<std::uint8_t>(u);
                    } else {
                        // Limited range: luma 16..235 is stretched by 255/219, and chroma is
                        // centred at 128 and stretched by 255/224, before the BT.601 matrix below.
                        // For example, yy = 235 with u = v = 128 gives c = 255, which is white.
                        const double c = (yy - 16) * 255.0 / 219.0;
                        const double cb = (u - 128) * 255.0 / 224.0;
                        const double cr = (v - 128) * 255.0 / 224.0;
                        const auto clamp = [](double value) {
                            // Adding 0.5 before the clamp and truncation rounds to the nearest
                            // value within 0..255.
                            return static_cast<std::uint8_t>(std::clamp(value + 0.5, 0.0, 255.0));
                        };
                        px[0] = clamp(c + 1.402 * cr);
                        px[1] = clamp(c - 0.344136 * cb - 0.714136 * cr);
                        px[2] = clamp(c + 1.772 * cb);
                    }
                }
            }
            out.frames.push_back(std::move(rgb));
        }
    }
    vpx_codec_destroy(&codec);
    out.ok = true;
    return out;
}

DecodedWebp DecodeWebp(const std::string& path) {
    DecodedWebp out;
    // An unreadable file gives no bytes. WebPAnimDecoderNew then fails, and the result keeps ok
    // false.
    const std::vector<std::uint8_t> bytes = [&] {
        std::vector<std::uint8_t> b;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            std::uint8_t chunk[65536];
            std::size_t n = 0;
            while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
                b.insert(b.end(), chunk, chunk + n);
            std::fclose(f);
        }
        return b;
    }();
    WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    // RGBA is asked for, and the alpha byte of each pixel is dropped below, leaving 3 bytes per
    // pixel as in the --video frames.
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr)
        return out;
    WebPAnimInfo info;
    WebPAnimDecoderGetInfo(decoder, &info);
    out.width = static_cast<int>(info.canvas_width);
    out.height = static_cast<int>(info.canvas_height);
    out.loopCount = info.loop_count;
    while (WebPAnimDecoderHasMoreFrames(decoder)) {
        std::uint8_t* rgba = nullptr;
        int timestamp = 0;
        // Each frame comes back composed on the full canvas with its end timestamp in
        // milliseconds. A failure ends the loop early, but ok is still set.
        if (!WebPAnimDecoderGetNext(decoder, &rgba, &timestamp))
            break;
        Rgb rgb;
        const std::size_t pixels = static_cast<std::size_t>(out.width) * out.height;
        rgb.reserve(pixels * 3);
        for (std::size_t i = 0; i < pixels; ++i)
            rgb.insert(rgb.end(), rgba + i * 4, rgba + i * 4 + 3);
        out.frames.push_back(std::move(rgb));
        // WebpAt looks frames up by these end times, so a frame the encoder merged into the one
        // before still covers its own time.
        out.endMs.push_back(timestamp);
    }
    WebPAnimDecoderDelete(decoder);
    out.ok = true;
    return out;
}

} // namespace orvane::testing
