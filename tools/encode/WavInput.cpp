/*
 * Turns WAV bytes into signed 16-bit samples. ParseWav walks the RIFF chunks of a whole file in
 * memory, checks the format chunk and widens the first data chunk. ReadWav walks a file on disk by
 * its chunk headers and builds a smaller WAV in memory from the RIFF header, the format chunk and
 * the data chunk, then hands it to ParseWav. Before it reads the data, ReadWav parses what it has
 * with an empty data chunk added, so the caller's check sees the format and the sample count and
 * can refuse the file before its sound is read.
 */
#include "WavInput.h"

#include <cerrno>
#include <fstream>
#include <functional>
#include <iterator>

namespace orvane::encode {

namespace {

// What a WAV file holds instead of PCM, and what to do about it.
std::string NotPcm(std::uint16_t format, int bits) {
    std::string what;
    // Formats with a known kind get a description; any other code is shown by its number, so the
    // message tells the user what they are converting from.
    switch (format) {
    case 3:
        what = std::to_string(bits) + "-bit float sound";
        break;
    case 6:
        what = "A-law sound";
        break;
    case 7:
        what = "mu-law sound";
        break;
    case 2:
    case 0x11:
        what = "ADPCM-compressed sound";
        break;
    default:
        what = "compressed sound (WAV format " + std::to_string(format) + ")";
        break;
    }
    return what + ": convert it to 16-bit PCM";
}

} // namespace
namespace {

// Little-endian readers with no bounds checks: U32 reads bytes at to at+3 and U16 reads at and
// at+1, so the caller must know those bytes exist.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | static_cast<std::uint32_t>(b[at + 1]) << 8 |
           static_cast<std::uint32_t>(b[at + 2]) << 16 |
           static_cast<std::uint32_t>(b[at + 3]) << 24;
}
std::uint16_t U16(const std::vector<std::uint8_t>& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] | b[at + 1] << 8);
}
void Append(std::vector<std::uint8_t>& to, std::initializer_list<std::uint8_t> bytes) {
    to.insert(to.end(), bytes);
}
// Compares the four bytes at `at` with the first four characters of `tag`; `at + 3` must lie
// inside `b`.
bool Tag(const std::vector<std::uint8_t>& b, std::size_t at, const char* tag) {
    return b[at] == tag[0] && b[at + 1] == tag[1] && b[at + 2] == tag[2] && b[at + 3] == tag[3];
}

constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;

} // namespace

Result<WavSound> ParseWav(const std::vector<std::uint8_t>& file) {
    WavSound sound;
    // The RIFF size field between the two tags is never read, so ReadWav can pass a rebuilt file
    // without correcting it.
    if (file.size() < 12 || !Tag(file, 0, "RIFF") || !Tag(file, 8, "WAVE"))
        return Failure("not a WAV file");
    bool haveFormat = false;
    std::size_t at = 12;
    // Each chunk is an 8-byte header (tag, then size) followed by its body. The check at the end
    // of the loop keeps `at` from passing the file's end, so this subtraction cannot wrap.
    while (file.size() - at >= 8) {
        const std::uint32_t size = U32(file, at + 4);
        const std::size_t body = at + 8;
        // A last chunk that claims more than the file holds is cut to the file.
        const std::size_t length = std::min<std::size_t>(size, file.size() - body);
        if (Tag(file, at, "fmt ")) {
            if (length < 16)
                return Failure("the format chunk is too short");
            std::uint16_t format = U16(file, body);
            // The extensible format keeps its real code in the sub-format field, which needs at
            // least 26 bytes. A shorter chunk keeps the extensible code and is refused as not PCM.
            if (format == kFormatExtensible && length >= 26)
                format = U16(file, body + 24); // the sub-format's first two bytes
            sound.channels = U16(file, body + 2);
            sound.sampleRate = U32(file, body + 4);
            sound.bits = U16(file, body + 14);
            if (format != kFormatPcm)
                return Failure(NotPcm(format, sound.bits));
            if (sound.bits != 8 && sound.bits != 16)
                return Failure(std::to_string(sound.bits) + "-bit samples (8 or 16 are supported)");
            if (sound.channels != 1 && sound.channels != 2)
                return Failure(std::to_string(sound.channels) + " channels (1 or 2 are supported)");
            if (sound.sampleRate == 0)
                return Failure("a sample rate of 0");
            haveFormat = true;
        } else if (Tag(file, at, "data")) {
            if (!haveFormat)
                return Failure("sound data before the format chunk");
            const std::size_t bytesPerSample = static_cast<std::size_t>(sound.bits / 8);
            const std::size_t frameBytes =
                bytesPerSample * static_cast<std::size_t>(sound.channels);
            // Bytes that do not make a whole frame are dropped. For 16-bit stereo a frame is 4
            // bytes, so a 10-byte chunk gives 10 / 4 = 2 frames, or 4 samples.
            const std::size_t count =
                length / frameBytes * static_cast<std::size_t>(sound.channels);
            sound.samples.resize(count);
            // 8-bit samples are unsigned around 128 and become (v - 128) * 256, so 0 gives -32768
            // and 255 gives 32512. 16-bit samples are read little-endian and their bits taken as
            // signed.
            for (std::size_t i = 0; i < count; ++i)
                sound.samples[i] = sound.bits == 8
                                       ? static_cast<std::int16_t>((file[body + i] - 128) * 256)
                                       : static_cast<std::int16_t>(U16(file, body + 2 * i));
            // Only the first data chunk is used; chunks after it are never looked at.
            return sound;
        }
        // Chunk bodies are padded to an even length, so an odd length skips one more byte. A pad
        // byte past the end ends the walk.
        at = body + length + (length & 1);
        if (at > file.size())
            break;
    }
    return Failure(haveFormat ? "no sound data chunk" : "no format chunk");
}

Result<WavSound> ReadWav(const std::string& path, const WavCheck& check) {
    // errno is cleared so that SystemFailure reports the reason for this open or read, not a
    // leftover one.
    errno = 0;
    // Opening at the end lets tellg give the file size, which bounds the sample count that a data
    // chunk claims.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return SystemFailure(path, "cannot be opened", errno);
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    in.seekg(0);
    // The chunks are walked by their headers; only the format chunk and the
    // sound data are read, and the data only once `check` accepts its size.
    std::vector<std::uint8_t> head(12);
    in.read(reinterpret_cast<char*>(head.data()), 12);
    if (in.bad())
        return SystemFailure(path, "cannot be read", errno);
    if (in.gcount() != 12 || !Tag(head, 0, "RIFF") || !Tag(head, 8, "WAVE"))
        return Failure(path + ": not a WAV file");
    std::vector<std::uint8_t> rebuilt = head; // RIFF header, format chunk, data chunk
    bool haveFormat = false;
    for (;;) {
        std::vector<std::uint8_t> chunk(8);
        in.read(reinterpret_cast<char*>(chunk.data()), 8);
        // Fewer than 8 bytes left is the end of the file; ParseWav later reports whatever is
        // missing.
        if (in.gcount() != 8)
            break;
        const std::uint32_t size = U32(chunk, 4);
        if (Tag(chunk, 0, "fmt ") || Tag(chunk, 0, "data")) {
            const bool data = Tag(chunk, 0, "data");
            std::uint64_t length = size;
            // Parsing the kept chunks with an empty data chunk added returns a sound with no
            // samples or the format's refusal, so a bad format fails here before any sound is
            // read.
            if (data && haveFormat) {
                const std::uint64_t here = static_cast<std::uint64_t>(in.tellg());
                std::vector<std::uint8_t> probe = rebuilt;
                Append(probe, {'d', 'a', 't', 'a', 0, 0, 0, 0});
                const auto shape = ParseWav(probe);
                if (!shape)
                    return Failure(path + ": " + shape.Error().Message());
                // frameBytes is between 1 and 4, because ParseWav accepted only 8 or 16 bits and
                // one or two channels, so the division below never divides by zero.
                const std::uint64_t frameBytes =
                    static_cast<std::uint64_t>(shape->bits / 8 * shape->channels);
                if (check) {
                    // The claimed size is cut to the bytes left after the header and counted in
                    // whole frames. For example, 1,000,000 claimed bytes of 16-bit stereo with
                    // 400,000 bytes left gives 400,000 / 4 * 2 = 200,000 samples.
                    const std::uint64_t samples =
                        std::min(length, fileSize - std::min<std::uint64_t>(fileSize, here)) /
                        frameBytes * static_cast<std::uint64_t>(shape->channels);
                    if (auto accepted = check(*shape, samples); !accepted)
                        return accepted.Error();
                }
            } else if (!data && length > 1024) {
                length = 1024; // a format chunk's fields are all in its first bytes
            }
            const std::size_t at = rebuilt.size();
            rebuilt.insert(rebuilt.end(), chunk.begin(), chunk.end());
            // The header and body are appended, then `rebuilt` is cut to the bytes actually read,
            // so a truncated file keeps what it holds.
            rebuilt.resize(at + 8 + static_cast<std::size_t>(length));
            in.read(reinterpret_cast<char*>(rebuilt.data() + at + 8),
                    static_cast<std::streamsize>(length));
            const std::size_t got = static_cast<std::size_t>(in.gcount());
            rebuilt.resize(at + 8 + got);
            // Reading stops after the data chunk, or when a format chunk came up short; ParseWav
            // then decides what the result means.
            if (data || got < length)
                break;
            // Skips what the 1024-byte cap left unread, plus the pad byte. haveFormat is set only
            // after a format chunk has been read in full, up to the cap.
            in.seekg(static_cast<std::streamoff>(size - length + (size & 1)), std::ios::cur);
            haveFormat = true;
        } else {
            // The size is widened before the pad byte is added, so a size of 0xFFFFFFFF does not
            // wrap to 0.
            in.seekg(static_cast<std::streamoff>(std::uint64_t{size} + (size & 1)), std::ios::cur);
        }
        if (!in)
            break;
    }
    // Only a bad stream counts as a system failure; running out of file is left to ParseWav, which
    // reports the missing or short chunk.
    if (in.bad())
        return SystemFailure(path, "cannot be read", errno);
    auto sound = ParseWav(rebuilt);
    if (!sound)
        return Failure(path + ": " + sound.Error().Message());
    return sound;
}

} // namespace orvane::encode
