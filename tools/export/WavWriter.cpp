/*
 * Writes a PCM WAV file through OutputFile: Open writes a 44-byte header, Write appends sample
 * bytes while counting them against a cap, and Finish pads an odd data chunk to even length,
 * patches both size fields and commits. When the output is in place and its descriptor cannot
 * seek, both sizes are written as 0xFFFFFFFF and never patched. Calls go Open, any number of
 * Write, then Finish.
 */
#include "WavWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

namespace orvane {

namespace {
void Put16(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
    Put16(p, v & 0xFFFF);
    Put16(p + 2, v >> 16);
}
} // namespace

Result<> WavWriter::Open(const std::string& path, int channels, int sampleRate, int bitsPerSample,
                         std::uint64_t maxDataBytes) {
    maxDataBytes_ = std::min(maxDataBytes, kMaxWavDataBytes);
    if (auto opened = out_.Open(path); !opened)
        return opened;
    // lseek fails on a pipe, so in-place output without a file position counts as streamed.
    streamed_ = out_.InPlace() && ::lseek(fileno(out_.Stream()), 0, SEEK_CUR) < 0;
    const auto ch = static_cast<std::uint32_t>(channels);
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto bits = static_cast<std::uint32_t>(bitsPerSample);
    // Bytes per sample frame: two 16-bit channels give 4, so at 48000 Hz the byte rate is 192000.
    const std::uint32_t blockAlign = ch * (bits / 8);
    const std::uint32_t unknown = streamed_ ? 0xFFFFFFFF : 0;
    std::array<std::uint8_t, 44> h{};
    std::copy_n("RIFF", 4, h.begin());
    Put32(&h[4], unknown);
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    Put32(&h[16], 16);
    Put16(&h[20], 1); // PCM
    Put16(&h[22], ch);
    Put32(&h[24], rate);
    Put32(&h[28], rate * blockAlign);
    Put16(&h[32], blockAlign);
    Put16(&h[34], bits);
    std::copy_n("data", 4, h.begin() + 36);
    Put32(&h[40], unknown);
    return out_.Write(h.data(), h.size());
}

Result<> WavWriter::Write(const std::uint8_t* data, std::size_t n) {
    // Subtracting cannot overflow because dataBytes_ never exceeds maxDataBytes_; a write that
    // fills the cap exactly is taken.
    if (n > maxDataBytes_ - dataBytes_) {
        const std::string most = maxDataBytes_ == kMaxWavDataBytes
                                     ? std::string("4 GiB")
                                     : std::to_string(maxDataBytes_) + " bytes";
        return Failure(out_.Path() + ": the sound is longer than a WAV file can hold (" + most +
                       ")" +
                       (out_.InPlace() ? "; what was written before it cannot be taken back" : ""));
    }
    if (auto written = out_.Write(data, n); !written)
        return written;
    dataBytes_ += n;
    return {};
}

Result<> WavWriter::Finish() {
    const std::uint8_t pad = 0; // chunks are padded to an even size
    if ((dataBytes_ & 1) != 0) {
        if (auto written = out_.Write(&pad, 1); !written)
            return written;
    }
    if (!streamed_) {
        std::uint8_t sizes[4];
        const auto data = static_cast<std::uint32_t>(dataBytes_);
        std::FILE* f = out_.Stream();
        // The RIFF size counts everything after its own 8 bytes: 1001 data bytes give 36 + 1001 +
        // 1 pad = 1038.
        Put32(sizes, 36 + data + static_cast<std::uint32_t>(dataBytes_ & 1));
        if (std::fseek(f, 4, SEEK_SET) != 0)
            return SystemFailure(out_.Path(), "cannot be written", errno);
        if (auto written = out_.Write(sizes, 4); !written)
            return written;
        // The data chunk's size leaves out the pad byte.
        Put32(sizes, data);
        if (std::fseek(f, 40, SEEK_SET) != 0)
            return SystemFailure(out_.Path(), "cannot be written", errno);
        if (auto written = out_.Write(sizes, 4); !written)
            return written;
    }
    return out_.Commit();
}

} // namespace orvane
