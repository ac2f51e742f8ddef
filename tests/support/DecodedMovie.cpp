/*
 * Decodes a whole movie with TVMD and gathers what comes out into a DecodedMovie. The header is
 * loaded first and its facts copied. Then every frame is decoded in order, keeping the picture and
 * its 256 RGB palette entries after each frame and every audio slice the listener is handed. The
 * audio ring is copied last. DecodeWholeMovie only adds a temporary file that lives for the call.
 */
#include "DecodedMovie.h"

#include "TempFile.h"
#include "container/TVMD.h"

#include <stdexcept>

namespace orvane::testing {

DecodedMovie DecodeWholeMovie(const Bytes& file) {
    // The temporary file must outlive the decoding done inside DecodeMovieNamed.
    TempFile temp(file);
    return DecodeMovieNamed(temp.path());
}

DecodedMovie DecodeMovieNamed(const std::string& name) {
    TVMD movie(name);
    // Facts and frames are read only after the header loads.
    if (!movie.LoadHeader())
        throw std::runtime_error("movie refused: " + movie.LoadError());

    DecodedMovie out;
    out.width = movie.Facts().MovieWidth;
    out.height = movie.Facts().MovieHeight;
    out.bitsPerSample = movie.GetBitsPerSample();
    out.channels = movie.GetChannels();
    out.sampleRate = movie.GetSampleRate();
    out.slotBytes = movie.GetSlotBytes();
    DecodeListener listener;
    listener.OnAudioSlice = [&out](std::int32_t slot, std::int32_t bytes,
                                   const std::uint8_t* data) {
        // Copies each hand-over's bytes at once, in the order decoding emits them.
        out.handovers.push_back({slot, Bytes(data, data + bytes)});
    };
    for (std::int32_t f = 0; f < movie.GetFrameCount(); ++f) {
        movie.DecodeFrame(f, listener);
        const PictureView picture = movie.Picture();
        // The picture is read right after its frame is decoded.
        out.frames.emplace_back(picture.pixels.begin(), picture.pixels.end());
        Palette p{};
        // Palette entries are four bytes each; only the first three are kept.
        for (std::size_t i = 0; i < 256; ++i)
            for (std::size_t c = 0; c < 3; ++c)
                p[i * 3 + c] = picture.palette.Entries[i * 4 + c];
        out.palettes.push_back(p);
    }
    const std::span<const std::uint8_t> ring = movie.GetAudioRing();
    if (!ring.empty())
        out.ring.assign(ring.begin(), ring.end());
    return out;
}

std::vector<std::int16_t> Samples16(const Bytes& bytes) {
    std::vector<std::int16_t> s(bytes.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<std::int16_t>(bytes[2 * i] | bytes[2 * i + 1] << 8);
    return s;
}

} // namespace orvane::testing
