/*
 * Keeps libwebp's animation encoder, its lossless settings and one reused WebPPicture in a State
 * behind the pointer. Begin checks the size and sets up the encoder, settings and picture; Frame
 * copies each RGB frame into that picture and adds it at its start time; Finish adds the end time,
 * assembles the whole file in memory, checks it against the limit and only then writes it. State's
 * destructor frees the encoder and the picture only if they were made, so a Begin that fails
 * partway leaves nothing held.
 */
#include "WebpWriter.h"

#include "OutputFile.h"
#include "WebmWriter.h"

#include <algorithm>
#include <malloc.h>
#include <webp/encode.h>
#include <webp/mux.h>

namespace orvane {

struct WebpWriter::State {
    WebPAnimEncoder* encoder = nullptr;
    WebPConfig config{};
    WebPPicture picture{};
    // Set only once WebPPictureAlloc has succeeded, so the destructor frees only a picture that
    // was allocated.
    bool pictureReady = false;
    int width = 0;
    int height = 0;
    std::uint64_t rateNum = 10;
    std::uint64_t rateDen = 1;
    std::int64_t frames = 0;
    std::uint64_t limit = kMaxWebpBytes;
    std::string name;

    ~State() {
        if (encoder != nullptr)
            WebPAnimEncoderDelete(encoder);
        if (pictureReady)
            WebPPictureFree(&picture);
    }

    // Uses the WebM writer's timing so both outputs place frame k at the same millisecond; libwebp
    // takes its timestamps as int.
    int TimeMs(std::int64_t k) const {
        return static_cast<int>(WebmWriter::FrameTimeMs(k, rateNum, rateDen));
    }

    Failure Fail(const std::string& why) const { return Failure(name + ": " + why); }

    // The encoder's own message is added only when there is an encoder and the message is not
    // empty.
    Failure Error() const {
        const char* why = encoder != nullptr ? WebPAnimEncoderGetError(encoder) : nullptr;
        return Fail(std::string("WebP encoding failed") +
                    (why != nullptr && *why != 0 ? std::string(": ") + why : std::string()));
    }
};

WebpWriter::WebpWriter() : state_(std::make_unique<State>()) {}
WebpWriter::~WebpWriter() = default;

void WebpWriter::SetSizeLimit(std::uint64_t bytes) {
    // A larger request is still capped at kMaxWebpBytes, so the limit can only be lowered.
    state_->limit = std::min(bytes, kMaxWebpBytes);
}

Result<> WebpWriter::Begin(const std::string& name, int width, int height, std::uint64_t rateNum,
                           std::uint64_t rateDen) {
    State& st = *state_;
    st.name = name;
    if (width < 1 || height < 1 || width > WEBP_MAX_DIMENSION || height > WEBP_MAX_DIMENSION)
        return st.Fail("the picture is larger than WebP allows (16383 x 16383)");
    st.width = width;
    st.height = height;
    st.rateNum = rateNum;
    st.rateDen = rateDen;
    WebPAnimEncoderOptions options;
    if (!WebPAnimEncoderOptionsInit(&options))
        return st.Fail("WebP library version mismatch");
    options.anim_params.loop_count = 0; // forever
    options.anim_params.bgcolor = 0xFF000000u;
    // No mixing of lossy and lossless frames, and no extra search for a smaller file, which would
    // cost time on every frame.
    options.allow_mixed = 0;
    options.minimize_size = 0;
    // libwebp's lossless encoder allocates and clears buffers of several
    // megabytes for every frame; glibc hands blocks that large back to the
    // kernel each time, and faulting them in again took a third of the time.
    // Large blocks are kept for reuse instead (for the rest of the run).
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    // Both settings are process-wide and stay in force after the writer is gone.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    st.encoder = WebPAnimEncoderNew(width, height, &options);
    if (st.encoder == nullptr)
        return st.Fail("WebP encoder cannot start (out of memory)");
    // The fastest lossless effort: the movies' flat pictures compress well
    // already, and the export keeps pace with many frames.
    if (!WebPConfigInit(&st.config) || !WebPConfigLosslessPreset(&st.config, 0))
        return st.Fail("WebP library version mismatch");
    // Keeps every pixel's values as given rather than letting the encoder alter them.
    st.config.exact = 1;
    st.config.thread_level = 1;
    if (!WebPPictureInit(&st.picture))
        return st.Fail("WebP library version mismatch");
    // Holds the picture as ARGB, the form the lossless encoder works on.
    st.picture.use_argb = 1;
    st.picture.width = width;
    st.picture.height = height;
    if (!WebPPictureAlloc(&st.picture))
        return st.Fail("WebP picture: out of memory");
    st.pictureReady = true;
    return {};
}

Result<> WebpWriter::Frame(const std::uint8_t* rgb) {
    State& st = *state_;
    // Rows are packed RGB24, width x 3 bytes apart; the import overwrites the same picture every
    // frame.
    if (!WebPPictureImportRGB(&st.picture, rgb, st.width * 3))
        return st.Fail("WebP picture: out of memory");
    // Frame k's start also ends frame k - 1 in the encoder.
    if (!WebPAnimEncoderAdd(st.encoder, &st.picture, st.TimeMs(st.frames), &st.config))
        return st.Error();
    ++st.frames;
    return {};
}

Result<> WebpWriter::Finish(OutputFile& out) {
    State& st = *state_;
    // A null frame at frame count's time ends the last frame: 135 frames at 15/1 end at 9000 ms.
    if (!WebPAnimEncoderAdd(st.encoder, nullptr, st.TimeMs(st.frames), nullptr))
        return st.Error();
    WebPData data;
    WebPDataInit(&data);
    if (!WebPAnimEncoderAssemble(st.encoder, &data))
        return st.Error();
    // Checked on the assembled data, so a file past the limit is refused with nothing written.
    if (data.size > st.limit) {
        WebPDataClear(&data);
        return st.Fail("the animation would take more than " +
                       (st.limit == kMaxWebpBytes ? std::string("4 GiB")
                                                  : std::to_string(st.limit) + " bytes") +
                       ", the most a WebP file can hold (" + std::to_string(st.frames) +
                       " frames); export fewer frames or a smaller scale");
    }
    // The assembled data is freed whether or not the write succeeded.
    Result<> written = out.Write(data.bytes, data.size);
    WebPDataClear(&data);
    return written;
}

} // namespace orvane
