#include "WavWriter.h"

#include <algorithm>
#include <array>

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

bool WavWriter::Open(const std::string& path, int channels, int sampleRate, int bitsPerSample) {
    out_.open(path, std::ios::binary | std::ios::trunc);
    if (!out_)
        return false;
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
    out_.write(reinterpret_cast<const char*>(h.data()), h.size());
    return static_cast<bool>(out_);
}

void WavWriter::Write(const std::uint8_t* data, std::size_t n) {
    out_.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(n));
    dataBytes_ += n;
}

bool WavWriter::Finish() {
    std::uint8_t sizes[4];
    const auto data = static_cast<std::uint32_t>(dataBytes_);
    if (dataBytes_ & 1)
        out_.put(0); // chunks are padded to an even size
    Put32(sizes, 36 + data + static_cast<std::uint32_t>(dataBytes_ & 1));
    out_.seekp(4);
    out_.write(reinterpret_cast<const char*>(sizes), 4);
    Put32(sizes, data);
    out_.seekp(40);
    out_.write(reinterpret_cast<const char*>(sizes), 4);
    out_.close();
    return !out_.fail();
}

} // namespace orvane
