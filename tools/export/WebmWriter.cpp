#include "WebmWriter.h"

namespace orvane {

std::uint64_t MulDivRound(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    // a x b / c without forming a x b: c is a frame rate's numerator, small.
    const std::uint64_t q = a / c;
    const std::uint64_t r = a % c;
    return q * b + (r * b + c / 2) / c;
}

std::int64_t WebmWriter::FrameTimeMs(std::int64_t k, std::uint64_t rateNum, std::uint64_t rateDen) {
    return static_cast<std::int64_t>(
        MulDivRound(static_cast<std::uint64_t>(k) * rateDen, 1000, rateNum));
}

std::string WebmWriter::Begin(std::FILE* out, const Vp9Settings& video, std::int64_t frames,
                              std::optional<WebmSound> sound) {
    video_ = video;
    WebmTracks tracks;
    tracks.width = video.width;
    tracks.height = video.height;
    tracks.rgbPlanes = video.lossless;
    tracks.durationMs = static_cast<double>(frames) * 1000.0 * static_cast<double>(video.rateDen) /
                        static_cast<double>(video.rateNum);
    if (sound) {
        opus_.emplace();
        const auto total = static_cast<std::int64_t>(MulDivRound(
            static_cast<std::uint64_t>(frames) * video.rateDen, kOpusRate, video.rateNum));
        const std::string why = opus_->Open(
            sound->channels, sound->sampleRate, sound->bitsPerSample, total,
            [this](const std::uint8_t* data, std::size_t size, std::int64_t sample,
                   std::int64_t discard) {
                if (!error_.empty())
                    return;
                // A block's time includes the codec's delay, which the player takes off.
                const std::int64_t blockMs = (sample + opus_->PreSkip()) * 1000 / kOpusRate;
                error_ = muxer_.Audio(data, size, blockMs,
                                      (discard * 1000000000 + kOpusRate / 2) / kOpusRate);
            });
        if (!why.empty())
            return why;
        tracks.sound = true;
        tracks.channels = sound->channels;
        tracks.opusHead = opus_->CodecPrivate();
        tracks.codecDelayNs =
            static_cast<std::uint64_t>(opus_->PreSkip()) * 1000000000u / kOpusRate;
    }
    if (std::string why = muxer_.Begin(out, tracks); !why.empty())
        return why;
    return vp9_.Open(video, [this](const std::uint8_t* data, std::size_t size, std::int64_t frame,
                                   bool key) {
        if (error_.empty())
            error_ =
                muxer_.Video(data, size, FrameTimeMs(frame, video_.rateNum, video_.rateDen), key);
    });
}

std::string WebmWriter::Frame(const std::uint8_t* rgb) {
    if (std::string why = vp9_.Encode(rgb); !why.empty())
        return why;
    return error_;
}

std::string WebmWriter::Sound(const std::uint8_t* pcm, std::size_t bytes) {
    if (!opus_)
        return {};
    if (std::string why = opus_->Write(pcm, bytes); !why.empty())
        return why;
    return error_;
}

std::string WebmWriter::Finish() {
    if (std::string why = vp9_.Finish(); !why.empty())
        return why;
    if (opus_) {
        if (std::string why = opus_->Finish(); !why.empty())
            return why;
    }
    if (!error_.empty())
        return error_;
    return muxer_.Finish();
}

} // namespace orvane
