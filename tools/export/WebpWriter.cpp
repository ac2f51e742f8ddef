#include "WebpWriter.h"

#include "WebmWriter.h"

#include <webp/encode.h>
#include <webp/mux.h>

#include <cerrno>
#include <cstring>

namespace orvane {

struct WebpWriter::State {
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config{};
    WebPPicture picture{};
    bool pictureReady = false;
    int width = 0;
    int height = 0;
    std::uint64_t rateNum = 10;
    std::uint64_t rateDen = 1;
    std::int64_t frames = 0;

    ~State() {
        if (encoder != nullptr)
            WebPAnimEncoderDelete(encoder);
        if (pictureReady)
            WebPPictureFree(&picture);
    }

    int TimeMs(std::int64_t k) const {
        return static_cast<int>(WebmWriter::FrameTimeMs(k, rateNum, rateDen));
    }

    std::string Error() const {
        const char* why = encoder != nullptr ? WebPAnimEncoderGetError(encoder) : nullptr;
        return std::string("WebP encoding failed") + (why != nullptr && *why != 0 ? ": " : "") +
               (why != nullptr ? why : "");
    }
};

WebpWriter::WebpWriter() : state_(std::make_unique<State>()) {}
WebpWriter::~WebpWriter() = default;

std::string WebpWriter::Begin(int width, int height, std::uint64_t rateNum, std::uint64_t rateDen) {
    State& st = *state_;
    if (width < 1 || height < 1 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION)
        return "the picture is larger than WebP allows (16383 x 16383)";
    st.width = width;
    st.height = height;
    st.rateNum = rateNum;
    st.rateDen = rateDen;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
        return "WebP library version mismatch";
    options.anim_params.loop_count = 0; // forever
    options.anim_params.bgcolor = 0xFF000000u;
    options.allow_mixed = 0;
    options.minimize_size = 0;
    st.encoder = WebPAnimEncoderNew(width, height, &options);
    if (st.encoder == nullptr)
        return "WebP encoder cannot start (out of memory)";
    // The fastest lossless effort: the movies' flat pictures compress well
    // already, and the export keeps pace with many frames.
    if (!WebPConfigInit(&st.config) || !WebPConfigLosslessPreset(&st.config, 0))
        return "WebP library version mismatch";
    st.config.exact = 1;
    st.config.thread_level = 1;
    if (!WebPPictureInit(&st.picture))
        return "WebP library version mismatch";
    st.picture.use_argb = 1;
    st.picture.width = width;
    st.picture.height = height;
    if (!WebPPictureAlloc(&st.picture))
        return "WebP picture: out of memory";
    st.pictureReady = true;
    return {};
}

std::string WebpWriter::Frame(const std::uint8_t* rgb) {
    State& st = *state_;
    if (!WebPPictureImportRGB(&st.picture, rgb, st.width * 3))
        return "WebP picture: out of memory";
    if (!WebPAnimEncoderAdd(st.encoder, &st.picture, st.TimeMs(st.frames), &st.config))
        return st.Error();
    ++st.frames;
    return {};
}

std::string WebpWriter::Finish(std::FILE* out) {
    State& st = *state_;
    if (!WebPAnimEncoderAdd(st.encoder, nullptr, st.TimeMs(st.frames), nullptr))
        return st.Error();
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(st.encoder, &data))
        return st.Error();
    errno = 0;
    const bool written = std::fwrite(data.bytes, 1, data.size, out) == data.size;
    const int error = errno != 0 ? errno : EIO;
    WebPDataClear(&data);
    if (!written)
        return std::string("cannot be written: ") + std::strerror(error);
    return {};
}

} // namespace orvane
