/*
 * Reads an existing movie's shape for the encoder to copy. TVMD's LoadHeader supplies picture
 * size, frame count and pacing. For a movie with sound, the raw header is then read again straight
 * from the file, because LoadHeader's image keeps only the slice size's magnitude and the played
 * rate, not the stored values. Every failure comes back as a Failure prefixed with the path, and
 * exceptions from loading or reading are caught and turned into one.
 */
#include "OriginalMovie.h"

#include "container/MovieErrors.h"
#include "container/TVMD.h"
#include "container/VmdLayout.h"

namespace orvane::encoder {
namespace {

// An interleaved shape that is not stereo is Interleaved16; otherwise the stereo flag and bits per
// sample pick among the other four layouts.
SoundLayout LayoutOf(const SoundShape& s) {
    if (s.interleaved && !s.stereo)
        return SoundLayout::Interleaved16;
    if (s.stereo)
        return s.bitsPerSample == 16 ? SoundLayout::Stereo16 : SoundLayout::Stereo8;
    return s.bitsPerSample == 16 ? SoundLayout::Mono16 : SoundLayout::Mono8;
}

} // namespace

Result<OriginalShape> ReadOriginalShape(const std::string& path) {
    const auto refused = [&](const std::string& why) { return Failure(path + ": " + why); };
    TVMD movie(path);
    try {
        if (!movie.LoadHeader())
            return refused(movie.LoadError());
    } catch (const std::exception& e) {
        return refused(DescribeMovieError(e));
    }
    OriginalShape o;
    const MovieFacts& facts = movie.Facts();
    o.width = facts.MovieWidth;
    o.height = facts.MovieHeight;
    o.frames = static_cast<std::size_t>(facts.GetFrameCount());
    o.rate = MovieFrameRate(facts);
    if (!movie.HasSound())
        return o;
    // LoadHeader keeps the slice size's magnitude and the played rate in its
    // header image; the stored fields come from the file itself.
    std::uint8_t stored[vmd::kFileHeaderBytes] = {};
    MovieFile file;
    if (!file.Open(path))
        return refused(file.OpenError());
    try {
        file.ReadAll(stored, sizeof stored);
    } catch (const std::exception& e) {
        return refused(DescribeMovieError(e));
    }
    // Reads a little-endian 16-bit field at a header offset, adding 2 to skip the stored
    // HeaderSize before the header proper; bytes 0x22, 0x56 give 0x5622, which is 22050.
    const auto field = [&](std::size_t headerOffset) {
        return static_cast<std::uint16_t>(stored[2 + headerOffset] | stored[2 + headerOffset + 1]
                                                                         << 8);
    };
    const std::uint16_t rawSize = field(vmd::kSliceSize);
    const std::uint16_t flags = field(vmd::kSoundFlags);
    const SoundShape& s = facts.Sound;
    // The stored slice size's sign bit is what tells a Both marking from InterleavedBit.
    const bool negative = (rawSize & 0x8000) != 0;
    o.sound.layout = LayoutOf(s);
    o.sound.sampleRate = field(vmd::kSampleRate);
    o.sound.sliceSize = static_cast<std::uint16_t>(s.sliceSize);
    o.sound.sliceCount = static_cast<std::uint16_t>(s.sliceCount);
    o.sound.extraFlags = flags & (vmd::kSoundLeadingSlice | vmd::kSoundOneFewer);
    if (o.sound.layout == SoundLayout::Stereo16) {
        // A non-interleaved stereo 16-bit header can only be marked by its negative slice size.
        o.sound.stereo16 = !s.interleaved ? Stereo16Marking::NegativeSliceSize
                           : negative     ? Stereo16Marking::Both
                                          : Stereo16Marking::InterleavedBit;
    }
    o.playedRate = static_cast<std::uint32_t>(movie.GetSampleRate());
    return o;
}

double DurationSeconds(std::size_t frames, const FrameRate& rate) {
    return static_cast<double>(frames) / rate.PerSecond();
}

} // namespace orvane::encoder
