#include "Vp9Encoder.h"

#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <algorithm>
#include <array>

namespace orvane {

struct Vp9Encoder::State {
    vpx_codec_ctx_t codec{};
    bool open = false;
    vpx_image_t image{};
    bool imageAllocated = false;
    Vp9Settings settings;
    Sink sink;
    std::int64_t next = 0;

    ~State() {
        if (open)
            vpx_codec_destroy(&codec);
        if (imageAllocated)
            vpx_img_free(&image);
    }

    Failure Error(const char* what) {
        std::string why = std::string("VP9 ") + what + ": " + vpx_codec_error(&codec);
        if (const char* detail = vpx_codec_error_detail(&codec))
            why += std::string(" (") + detail + ")";
        return Failure(why);
    }

    Result<> Drain() {
        vpx_codec_iter_t iter = nullptr;
        while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&codec, &iter)) {
            if (pkt->kind != VPX_CODEC_CX_FRAME_PKT)
                continue;
            sink(static_cast<const std::uint8_t*>(pkt->data.frame.buf), pkt->data.frame.sz,
                 pkt->data.frame.pts, (pkt->data.frame.flags & VPX_FRAME_IS_KEY) != 0);
        }
        return {};
    }
};

Vp9Encoder::Vp9Encoder() : state_(std::make_unique<State>()) {}
Vp9Encoder::~Vp9Encoder() = default;

Result<> Vp9Encoder::Open(const Vp9Settings& s, Sink sink) {
    State& st = *state_;
    st.settings = s;
    st.sink = std::move(sink);
    vpx_codec_enc_cfg_t cfg{};
    if (vpx_codec_enc_config_default(vpx_codec_vp9_cx(), &cfg, 0) != VPX_CODEC_OK)
        return Failure("VP9 encoder has no default settings");
    cfg.g_w = static_cast<unsigned>(s.width);
    cfg.g_h = static_cast<unsigned>(s.height);
    // One tick per frame: frame N is at N x rateDen / rateNum seconds.
    if (s.rateNum > 0x7FFFFFFF || s.rateDen > 0x7FFFFFFF)
        return Failure("the frame rate is out of VP9's range");
    cfg.g_timebase.num = static_cast<int>(s.rateDen);
    cfg.g_timebase.den = static_cast<int>(s.rateNum);
    // Pictures of up to 640x480 have at most two tile columns, and a second
    // thread spends more CPU time waiting for its rows than it saves (10 to
    // 15 % of the whole export at 640x320); larger ones, such as those scaled
    // for video sites, take two.
    constexpr long kOneThreadPixels = 640L * 480L;
    cfg.g_threads = s.threads;
    if (cfg.g_threads == 0)
        cfg.g_threads = static_cast<long>(s.width) * s.height <= kOneThreadPixels ? 1 : 2;
    cfg.g_lag_in_frames = 0;
    cfg.g_error_resilient = 0;
    cfg.g_profile = s.lossless ? 1 : 0;
    cfg.rc_end_usage = VPX_Q;
    cfg.rc_min_quantizer = 0;
    cfg.rc_max_quantizer = 63;
    // A key frame at least every five seconds or so, for seeking.
    const double fps = static_cast<double>(s.rateNum) / static_cast<double>(s.rateDen);
    cfg.kf_max_dist = static_cast<unsigned>(std::clamp(fps * 5.0, 1.0, 9999.0));
    if (vpx_codec_enc_init(&st.codec, vpx_codec_vp9_cx(), &cfg, 0) != VPX_CODEC_OK)
        return st.Error("encoder cannot start");
    st.open = true;
    const auto ctl = [&](int id, int value) {
        return vpx_codec_control_(&st.codec, id, value) == VPX_CODEC_OK;
    };
    // The fastest real-time speeds: a movie exports many times faster than it
    // plays. Lossless pictures lose nothing to the fastest one. Tuned for
    // screen content: flat colours and hard edges, as drawn pictures scaled
    // by whole pixels are; on the 640x320 sample at 1080 lines it makes the
    // file 10 % smaller at the same quality. Each frame's probabilities adapt
    // to the frame before (no frame-parallel decoding): 1 to 2 % smaller.
    bool ok = ctl(VP8E_SET_CPUUSED, s.lossless ? 9 : 8) && ctl(VP9E_SET_ROW_MT, 1) &&
              ctl(VP9E_SET_TILE_COLUMNS, 2) && ctl(VP9E_SET_FRAME_PARALLEL_DECODING, 0) &&
              ctl(VP9E_SET_TUNE_CONTENT, VP9E_CONTENT_SCREEN);
    if (s.lossless) {
        ok = ok && ctl(VP9E_SET_LOSSLESS, 1) && ctl(VP9E_SET_COLOR_SPACE, VPX_CS_SRGB) &&
             ctl(VP9E_SET_COLOR_RANGE, VPX_CR_FULL_RANGE);
    } else {
        ok = ok && ctl(VP8E_SET_CQ_LEVEL, s.quality) && ctl(VP9E_SET_COLOR_SPACE, VPX_CS_BT_601) &&
             ctl(VP9E_SET_COLOR_RANGE, VPX_CR_STUDIO_RANGE);
    }
    if (!ok)
        return st.Error("encoder refused a setting");
    const vpx_img_fmt_t format = s.lossless ? VPX_IMG_FMT_I444 : VPX_IMG_FMT_I420;
    if (vpx_img_alloc(&st.image, format, cfg.g_w, cfg.g_h, 32) == nullptr)
        return Failure("VP9 picture: out of memory");
    st.imageAllocated = true;
    return {};
}

namespace {

// BT.601 studio range, in 1/65536 units.
inline std::uint8_t Luma(int r, int g, int b) {
    return static_cast<std::uint8_t>((16829 * r + 33039 * g + 6416 * b + (16 << 16) + 32768) >> 16);
}
inline std::uint8_t ChromaBlue(int r, int g, int b) {
    return static_cast<std::uint8_t>((-9714 * r - 19071 * g + 28784 * b + (128 << 16) + 32768) >>
                                     16);
}
inline std::uint8_t ChromaRed(int r, int g, int b) {
    return static_cast<std::uint8_t>((28784 * r - 24103 * g - 4681 * b + (128 << 16) + 32768) >>
                                     16);
}

// The picture's 8-bit indices through their colours into the planes, the
// picture at the top left and black beyond it (the planes' sizes are even).
// Each colour is converted once per frame, not once per pixel.
void ToGbrPlanes(const std::uint8_t* indices, int width, int height, const std::uint8_t* palette,
                 vpx_image_t& img) {
    const int planeWidth = static_cast<int>(img.d_w);
    const int planeHeight = static_cast<int>(img.d_h);
    for (int y = 0; y < planeHeight; ++y) {
        std::uint8_t* g = img.planes[VPX_PLANE_Y] + static_cast<std::ptrdiff_t>(y) * img.stride[0];
        std::uint8_t* b = img.planes[VPX_PLANE_U] + static_cast<std::ptrdiff_t>(y) * img.stride[1];
        std::uint8_t* r = img.planes[VPX_PLANE_V] + static_cast<std::ptrdiff_t>(y) * img.stride[2];
        int x = 0;
        if (y < height) {
            const std::uint8_t* row =
                indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (; x < width; ++x) {
                const std::uint8_t* c = palette + 3 * std::size_t{row[x]};
                r[x] = c[0];
                g[x] = c[1];
                b[x] = c[2];
            }
        }
        for (; x < planeWidth; ++x)
            r[x] = g[x] = b[x] = 0;
    }
}

void ToI420(const std::uint8_t* indices, int width, int height, const std::uint8_t* palette,
            vpx_image_t& img) {
    std::array<std::uint8_t, 256> luma{}, blue{}, red{};
    for (std::size_t i = 0; i < 256; ++i) {
        const std::uint8_t* c = palette + 3 * i;
        luma[i] = Luma(c[0], c[1], c[2]);
        blue[i] = ChromaBlue(c[0], c[1], c[2]);
        red[i] = ChromaRed(c[0], c[1], c[2]);
    }
    const int planeWidth = static_cast<int>(img.d_w);
    const int planeHeight = static_cast<int>(img.d_h);
    const auto rowOf = [&](int y) {
        return indices + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
    };
    for (int y = 0; y < planeHeight; ++y) {
        std::uint8_t* out =
            img.planes[VPX_PLANE_Y] + static_cast<std::ptrdiff_t>(y) * img.stride[0];
        int x = 0;
        if (y < height) {
            const std::uint8_t* row = rowOf(y);
            for (; x < width; ++x)
                out[x] = luma[row[x]];
        }
        for (; x < planeWidth; ++x)
            out[x] = Luma(0, 0, 0);
    }
    // Chroma of each 2 x 2 block from its mean colour; a block of one colour
    // (all of them in a picture scaled by an even zoom) from the table.
    // Outside the picture the colour is black.
    const auto colour = [&](int x, int y, int c) -> int {
        return x < width && y < height
                   ? palette[3 * std::size_t{rowOf(y)[x]} + static_cast<std::size_t>(c)]
                   : 0;
    };
    for (int y = 0; y < planeHeight / 2; ++y) {
        std::uint8_t* u = img.planes[VPX_PLANE_U] + static_cast<std::ptrdiff_t>(y) * img.stride[1];
        std::uint8_t* v = img.planes[VPX_PLANE_V] + static_cast<std::ptrdiff_t>(y) * img.stride[2];
        const bool rowsInside = 2 * y + 1 < height;
        const std::uint8_t* top = rowsInside ? rowOf(2 * y) : nullptr;
        const std::uint8_t* bottom = rowsInside ? rowOf(2 * y + 1) : nullptr;
        for (int x = 0; x < planeWidth / 2; ++x) {
            const int x0 = 2 * x;
            int mean[3];
            if (rowsInside && x0 + 1 < width) {
                const std::uint8_t i = top[x0];
                if (top[x0 + 1] == i && bottom[x0] == i && bottom[x0 + 1] == i) {
                    u[x] = blue[i];
                    v[x] = red[i];
                    continue;
                }
                const std::uint8_t* a = palette + 3 * std::size_t{i};
                const std::uint8_t* b = palette + 3 * std::size_t{top[x0 + 1]};
                const std::uint8_t* c = palette + 3 * std::size_t{bottom[x0]};
                const std::uint8_t* d = palette + 3 * std::size_t{bottom[x0 + 1]};
                for (int k = 0; k < 3; ++k)
                    mean[k] = (a[k] + b[k] + c[k] + d[k] + 2) >> 2;
            } else {
                for (int k = 0; k < 3; ++k) {
                    mean[k] = (colour(x0, 2 * y, k) + colour(x0 + 1, 2 * y, k) +
                               colour(x0, 2 * y + 1, k) + colour(x0 + 1, 2 * y + 1, k) + 2) >>
                              2;
                }
            }
            u[x] = ChromaBlue(mean[0], mean[1], mean[2]);
            v[x] = ChromaRed(mean[0], mean[1], mean[2]);
        }
    }
}

} // namespace

Result<> Vp9Encoder::Encode(const std::uint8_t* indices, int width, int height,
                            const std::uint8_t* palette) {
    State& st = *state_;
    if (width > st.settings.width || height > st.settings.height)
        return Failure("VP9: a picture larger than the encoder's");
    if (st.settings.lossless)
        ToGbrPlanes(indices, width, height, palette, st.image);
    else
        ToI420(indices, width, height, palette, st.image);
    if (vpx_codec_encode(&st.codec, &st.image, st.next, 1, 0, VPX_DL_REALTIME) != VPX_CODEC_OK)
        return st.Error("encoding failed");
    ++st.next;
    return st.Drain();
}

Result<> Vp9Encoder::Finish() {
    State& st = *state_;
    if (vpx_codec_encode(&st.codec, nullptr, st.next, 1, 0, VPX_DL_REALTIME) != VPX_CODEC_OK)
        return st.Error("encoding failed");
    return st.Drain();
}

} // namespace orvane
