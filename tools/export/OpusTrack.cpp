/*
 * Encodes 8- or 16-bit PCM as Opus. Open checks the layout and creates the encoder and a soxr
 * resampler to kOpusRate. Each Write converts the bytes to floats, resamples them into pending and
 * encodes every whole packet, passing each to the sink with its start time. Finish flushes the
 * resampler, pads with silence to a whole packet and marks how much of the last packet to discard.
 * The calls go Open, any number of Writes, then Finish; CodecPrivate and PreSkip read the pre-skip
 * that Open sets.
 */
#include "OpusTrack.h"

#include <opus/opus.h>
#include <soxr.h>

#include <algorithm>

namespace orvane {

// taken never exceeds total. encoded equals taken until Finish adds padding.
struct OpusTrack::State {
    OpusEncoder* encoder = nullptr;
    soxr_t resampler = nullptr;
    int channels = 1;
    int sampleRate = 0;
    int bitsPerSample = 16;
    int preSkip = 0;
    std::int64_t total = 0;   // samples the track holds, at 48 kHz
    std::int64_t taken = 0;   // samples of sound taken so far (at most total)
    std::int64_t encoded = 0; // samples handed to the encoder, sound and padding
    std::int64_t packets = 0;
    std::vector<float> input;   // converted PCM for the resampler
    std::vector<float> output;  // resampled
    std::vector<float> pending; // not yet a whole packet, interleaved
    std::vector<std::uint8_t> packet = std::vector<std::uint8_t>(4000);
    Sink sink;

    ~State() {
        if (encoder != nullptr)
            opus_encoder_destroy(encoder);
        if (resampler != nullptr)
            soxr_delete(resampler);
    }

    // Encodes every whole packet in `pending`; `last` marks the final one.
    Result<> EncodePending(std::int64_t lastDiscard, bool last) {
        // frame counts interleaved floats, kOpusFrameSamples × channels. Packets are encoded while
        // at least one whole packet remains.
        const auto frame = static_cast<std::size_t>(kOpusFrameSamples * channels);
        std::size_t at = 0;
        for (; pending.size() - at >= frame; at += frame) {
            const opus_int32 n =
                opus_encode_float(encoder, pending.data() + at, kOpusFrameSamples, packet.data(),
                                  static_cast<opus_int32>(packet.size()));
            if (n < 0)
                return Failure(std::string("Opus encoding failed: ") + opus_strerror(n));
            // Only the final whole packet of the Finish call is marked last. Finish pads pending
            // to an exact number of packets, so nothing is left over after it.
            const bool isLast = last && pending.size() - at - frame < frame;
            // The decoder drops the first preSkip samples, so packet k is
            // heard from sample k x 960 - preSkip on.
            sink(packet.data(), static_cast<std::size_t>(n), packets * kOpusFrameSamples - preSkip,
                 isLast ? lastDiscard : 0);
            ++packets;
        }
        // A partial packet stays in pending for the next call.
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(at));
        return {};
    }

    // Resampled sound into `pending`, no more than the track holds.
    void Take(const float* samples, std::size_t frames) {
        // Resampled frames past total are dropped. With total 48000 and taken 47900, only 100 of
        // 200 made frames are kept.
        const auto room = static_cast<std::size_t>(std::max<std::int64_t>(total - taken, 0));
        const std::size_t n = std::min(frames, room);
        pending.insert(pending.end(), samples, samples + n * static_cast<std::size_t>(channels));
        taken += static_cast<std::int64_t>(n);
        encoded += static_cast<std::int64_t>(n);
    }

    Result<> Resample(const float* in, std::size_t frames) {
        std::size_t done = 0;
        while (true) {
            // Room for what this input gives, and more while flushing.
            const std::size_t room =
                frames * kOpusRate / static_cast<std::size_t>(sampleRate) + 256;
            output.resize(room * static_cast<std::size_t>(channels));
            std::size_t used = 0;
            std::size_t made = 0;
            if (soxr_error_t e = soxr_process(
                    resampler,
                    in == nullptr ? nullptr : in + done * static_cast<std::size_t>(channels),
                    frames - done, &used, output.data(), room, &made)) {
                return Failure(std::string("resampling failed: ") + e);
            }
            Take(output.data(), made);
            done += used;
            // With input, the loop stops once all input is used and the output buffer was not
            // filled, since a full buffer may mean more output is waiting. While flushing, it
            // stops when soxr produces nothing more.
            if (in != nullptr ? done >= frames && made < room : made == 0)
                return {};
        }
    }
};

OpusTrack::OpusTrack() : state_(std::make_unique<State>()) {}
OpusTrack::~OpusTrack() = default;

Result<> OpusTrack::Open(int channels, int sampleRate, int bitsPerSample, std::int64_t totalSamples,
                         Sink sink) {
    State& st = *state_;
    // Accepted layouts: 1 or 2 channels, 1000 to 384000 Hz, and 8 or 16 bits.
    if (channels < 1 || channels > 2 || sampleRate < 1000 || sampleRate > 384000 ||
        (bitsPerSample != 8 && bitsPerSample != 16)) {
        return Failure("the sound's layout cannot be written as Opus");
    }
    st.channels = channels;
    st.sampleRate = sampleRate;
    st.bitsPerSample = bitsPerSample;
    st.total = std::max<std::int64_t>(totalSamples, 0);
    st.sink = std::move(sink);
    int error = 0;
    st.encoder = opus_encoder_create(kOpusRate, channels, OPUS_APPLICATION_AUDIO, &error);
    if (st.encoder == nullptr)
        return Failure(std::string("Opus encoder cannot start: ") + opus_strerror(error));
    opus_encoder_ctl(st.encoder, OPUS_SET_BITRATE(channels == 2 ? 128000 : 96000));
    opus_int32 lookahead = 0;
    // The encoder's look-ahead becomes the pre-skip that the header and the packet times use.
    opus_encoder_ctl(st.encoder, OPUS_GET_LOOKAHEAD(&lookahead));
    st.preSkip = static_cast<int>(lookahead);
    soxr_error_t e = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
    st.resampler = soxr_create(sampleRate, kOpusRate, static_cast<unsigned>(channels), &e, &io,
                               &quality, nullptr);
    if (st.resampler == nullptr || e != nullptr)
        return Failure(std::string("resampler cannot start: ") +
                       (e != nullptr ? e : "out of memory"));
    return {};
}

Result<> OpusTrack::Write(const std::uint8_t* pcm, std::size_t bytes) {
    State& st = *state_;
    const std::size_t sampleBytes = static_cast<std::size_t>(st.bitsPerSample) / 8u;
    const std::size_t count = bytes / sampleBytes;
    st.input.resize(count);
    // 8-bit samples are unsigned and centred on 128; 16-bit samples are signed little-endian. Both
    // are scaled to roughly -1 to 1.
    if (st.bitsPerSample == 8) {
        for (std::size_t i = 0; i < count; ++i)
            st.input[i] = (static_cast<float>(pcm[i]) - 128.0f) / 128.0f;
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            const auto v = static_cast<std::int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
            st.input[i] = static_cast<float>(v) / 32768.0f;
        }
    }
    if (auto resampled =
            st.Resample(st.input.data(), count / static_cast<std::size_t>(st.channels));
        !resampled) {
        return resampled;
    }
    return st.EncodePending(0, false);
}

Result<> OpusTrack::Finish() {
    State& st = *state_;
    if (auto resampled = st.Resample(nullptr, 0); !resampled)
        return resampled;
    // Silence up to the track's length, then the encoder's look-ahead so the
    // last sound comes out, then up to a whole packet.
    const std::int64_t wanted = st.total + st.preSkip;
    // Rounds up to a whole packet. With total 100000 and preSkip 312, wanted is 100312, padded is
    // 100800, and 488 samples are discarded from the last packet.
    const std::int64_t padded =
        (wanted + kOpusFrameSamples - 1) / kOpusFrameSamples * kOpusFrameSamples;
    st.pending.resize(st.pending.size() + static_cast<std::size_t>(padded - st.encoded) *
                                              static_cast<std::size_t>(st.channels),
                      0.0f);
    st.encoded = padded;
    return st.EncodePending(padded - wanted, true);
}

std::vector<std::uint8_t> OpusTrack::CodecPrivate() const {
    const State& st = *state_;
    std::vector<std::uint8_t> head = {'O', 'p', 'u', 's', 'H',
                                      'e', 'a', 'd', 1,   static_cast<std::uint8_t>(st.channels)};
    const auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            head.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    put(static_cast<std::uint32_t>(st.preSkip), 2);
    put(static_cast<std::uint32_t>(st.sampleRate), 4); // the original rate, for information
    put(0, 2);                                         // output gain
    head.push_back(0);                                 // mapping family 0: mono or stereo
    return head;
}

int OpusTrack::PreSkip() const {
    return state_->preSkip;
}

} // namespace orvane
