#include "WavWriter.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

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

bool WavWriter::Put(const void* data, std::size_t n) {
    errno = 0;
    if (n == 0 || std::fwrite(data, 1, n, out_.Stream()) == n)
        return true;
    error_ = std::string("cannot be written: ") + std::strerror(errno != 0 ? errno : EIO);
    return false;
}

bool WavWriter::Open(const std::string& path, int channels, int sampleRate, int bitsPerSample) {
    if (std::string why = out_.Open(path); !why.empty()) {
        error_ = "cannot be written: " + why;
        return false;
    }
    const auto ch = static_cast<std::uint32_t>(channels);
    const auto rate = static_cast<std::uint32_t>(sampleRate);
    const auto bits = static_cast<std::uint32_t>(bitsPerSample);
    const std::uint32_t blockAlign = ch * (bits / 8);
    std::array<std::uint8_t, 44> h{};
    std::copy_n("RIFF", 4, h.begin());
    std::copy_n("WAVEfmt ", 8, h.begin() + 8);
    Put32(&h[16], 16);
    Put16(&h[20], 1); // PCM
    Put16(&h[22], ch);
    Put32(&h[24], rate);
    Put32(&h[28], rate * blockAlign);
    Put16(&h[32], blockAlign);
    Put16(&h[34], bits);
    std::copy_n("data", 4, h.begin() + 36);
    return Put(h.data(), h.size());
}

bool WavWriter::Write(const std::uint8_t* data, std::size_t n) {
    if (n > kMaxWavDataBytes - dataBytes_) {
        error_ = "the sound is longer than a WAV file can hold (4 GiB)";
        return false;
    }
    if (!Put(data, n))
        return false;
    dataBytes_ += n;
    return true;
}

bool WavWriter::Finish() {
    std::uint8_t sizes[4];
    const auto data = static_cast<std::uint32_t>(dataBytes_);
    const std::uint8_t pad = 0; // chunks are padded to an even size
    if ((dataBytes_ & 1) != 0 && !Put(&pad, 1))
        return false;
    std::FILE* f = out_.Stream();
    Put32(sizes, 36 + data + static_cast<std::uint32_t>(dataBytes_ & 1));
    if (std::fseek(f, 4, SEEK_SET) != 0 || !Put(sizes, 4))
        return Fail();
    Put32(sizes, data);
    if (std::fseek(f, 40, SEEK_SET) != 0 || !Put(sizes, 4))
        return Fail();
    if (std::string why = out_.Commit(); !why.empty()) {
        error_ = "cannot be written: " + why;
        return false;
    }
    return true;
}

bool WavWriter::Fail() {
    if (error_.empty())
        error_ = std::string("cannot be written: ") + std::strerror(errno != 0 ? errno : EIO);
    return false;
}

} // namespace orvane
