/*
 * Joins a VP9 encoder and, for a movie with sound, an Opus track to one WebmMuxer. Begin fills the
 * track description from the video settings and from Opus's header and delay, writes the file's
 * head, and opens each codec with a sink that turns its packet times into milliseconds and hands
 * the packet to the muxer. Frame and Sound feed the codecs; Finish drains VP9, then Opus, then the
 * muxer. A sink cannot return a failure, so the muxer's first failure is kept in muxFailure_,
 * later sinks drop their packets, and Named reports it on the next call.
 */
#include "WebmWriter.h"

namespace orvane {

std::uint64_t MulDivRound(std::uint64_t a, std::uint64_t b, std::uint64_t c) {
    // a x b / c without forming a x b: c is a frame rate's numerator, small.
    const std::uint64_t q = a / c;
    const std::uint64_t r = a % c;
    // r < c, so r x b stays below c x b, which fits; for a = 7, b = 1000, c = 3: q = 2, r = 1,
    // giving 2000 + (1000 + 1) / 3 = 2333, the rounded 7000 / 3.
    return q * b + (r * b + c / 2) / c;
}

// Each time is computed from k alone, not by adding frame lengths, so errors never add up: at
// 15/1, frame 7 gives MulDivRound(7, 1000, 15) = (7000 + 7) / 15 = 467.
std::int64_t WebmWriter::FrameTimeMs(std::int64_t k, std::uint64_t rateNum, std::uint64_t rateDen) {
    return static_cast<std::int64_t>(
        MulDivRound(static_cast<std::uint64_t>(k) * rateDen, 1000, rateNum));
}

Result<> WebmWriter::Named(Result<> r) const {
    // A muxer failure comes first: it is the real cause, even when the codec's call itself went
    // well.
    if (muxFailure_)
        return *muxFailure_;
    if (!r)
        return Failure(name_ + ": " + r.Error().Message());
    return {};
}

Result<> WebmWriter::Begin(OutputFile& out, const std::string& name, const Vp9Settings& video,
                           std::int64_t frames, std::optional<WebmSound> sound) {
    name_ = name;
    video_ = video;
    WebmTracks tracks;
    tracks.width = video.width;
    tracks.height = video.height;
    tracks.rgbPlanes = video.lossless;
    // 135 frames at 15/1 give 9000 ms.
    tracks.durationMs = static_cast<double>(frames) * 1000.0 * static_cast<double>(video.rateDen) /
                        static_cast<double>(video.rateNum);
    if (sound) {
        opus_.emplace();
        // The sound's length in Opus samples is the pictures' length, so the track is cut or
        // filled to end with the last frame.
        const auto total = static_cast<std::int64_t>(MulDivRound(
            static_cast<std::uint64_t>(frames) * video.rateDen, kOpusRate, video.rateNum));
        auto opened = opus_->Open(
            sound->channels, sound->sampleRate, sound->bitsPerSample, total,
            [this](const std::uint8_t* data, std::size_t size, std::int64_t sample,
                   std::int64_t discard) {
                if (muxFailure_)
                    return;
                // A block's time includes the codec's delay, which the player takes off.
                const std::int64_t blockMs = (sample + opus_->PreSkip()) * 1000 / kOpusRate;
                // Samples to nanoseconds, rounded to the nearest.
                const std::int64_t discardNs = (discard * 1000000000 + kOpusRate / 2) / kOpusRate;
                if (auto added = muxer_.Audio(data, size, blockMs, discardNs); !added)
                    muxFailure_ = added.Error();
            });
        if (!opened)
            return Named(opened);
        tracks.sound = true;
        tracks.channels = sound->channels;
        tracks.opusHead = opus_->CodecPrivate();
        tracks.codecDelayNs =
            static_cast<std::uint64_t>(opus_->PreSkip()) * 1000000000u / kOpusRate;
    }
    // The muxer's failures already name the file, so they are not passed through Named.
    if (auto begun = muxer_.Begin(out, tracks); !begun)
        return begun;
    // Opened after the head is written, since its sink may write blocks as soon as frames are
    // encoded.
    return Named(vp9_.Open(
        video, [this](const std::uint8_t* data, std::size_t size, std::int64_t frame, bool key) {
            if (muxFailure_)
                return;
            // The time comes from the packet's frame number, so a packet the encoder holds back
            // still lands at its frame's time.
            const std::int64_t ms = FrameTimeMs(frame, video_.rateNum, video_.rateDen);
            if (auto added = muxer_.Video(data, size, ms, key); !added)
                muxFailure_ = added.Error();
        }));
}

Result<> WebmWriter::Frame(const std::uint8_t* indices, int width, int height,
                           const std::uint8_t* palette) {
    return Named(vp9_.Encode(indices, width, height, palette));
}

Result<> WebmWriter::Sound(const std::uint8_t* pcm, std::size_t bytes) {
    // A silent movie has no Opus track; its sound bytes are ignored.
    return opus_ ? Named(opus_->Write(pcm, bytes)) : Result<>();
}

Result<> WebmWriter::Finish() {
    // VP9 first, then Opus: each codec's last packets go through its sink into the muxer, which
    // must have them all before its own Finish writes what it still holds.
    if (auto done = Named(vp9_.Finish()); !done)
        return done;
    if (opus_) {
        if (auto done = Named(opus_->Finish()); !done)
            return done;
    }
    return muxer_.Finish();
}

} // namespace orvane
