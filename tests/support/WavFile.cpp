/*
 * ParseWav checks the RIFF/WAVE header and walks the chunks from offset 12, each an id and a
 * little-endian size. The format chunk gives channels, rate and bits per sample at offsets 2, 4
 * and 14; the data chunk's bytes are copied. Chunks seen again overwrite earlier ones, and both
 * kinds are required.
 */
#include "WavFile.h"

#include "container/LittleEndian.h"

#include <algorithm>
#include <cstring>

namespace orvane::testing {

std::optional<WavFile> ParseWav(const std::vector<std::uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 ||
        std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    WavFile wav;
    bool haveFormat = false;
    bool haveData = false;
    for (std::size_t at = 12; at + 8 <= b.size();) {
        const std::uint32_t size = LoadU32(b.data() + at + 4);
        const std::size_t body = at + 8;
        // A size running past the file is clipped to the bytes present.
        const std::size_t end = body + std::min<std::size_t>(size, b.size() - body);
        // A format chunk shorter than 16 bytes is skipped, and without another one the result is
        // empty.
        if (std::memcmp(b.data() + at, "fmt ", 4) == 0 && size >= 16 && end - body >= 16) {
            wav.channels = LoadU16(b.data() + body + 2);
            wav.sampleRate = static_cast<int>(LoadU32(b.data() + body + 4));
            wav.bitsPerSample = LoadU16(b.data() + body + 14);
            haveFormat = true;
        } else if (std::memcmp(b.data() + at, "data", 4) == 0) {
            wav.data.assign(b.begin() + static_cast<std::ptrdiff_t>(body),
                            b.begin() + static_cast<std::ptrdiff_t>(end));
            haveData = true;
        }
        // Odd sizes are padded to even; a 7-byte chunk's successor starts 8 bytes after its body.
        // A chunk clipped at the end pushes `at` past the file and ends the loop.
        at = body + std::size_t{size} + (size & 1);
    }
    if (!haveFormat || !haveData)
        return std::nullopt;
    return wav;
}

} // namespace orvane::testing
