/*
 * Generates the small test movies: frame f's picture is a diagonal ramp of pixel values offset by
 * f, and sound slice n is a saw whose start and slope depend on n, encoded in the spec's sound
 * layout. BuildEngineMovie puts every slice that fills the sound ring into frame 0, then gives
 * each later frame one slice and one whole raw picture, and finally trims cutBytes off the end.
 * EngineMovieFrame rebuilds the same picture, so tests can compare it with what was shown.
 * LoadFromBytes writes the bytes to a temporary file and keeps the movie only if its header loads.
 */
#include "EngineMovies.h"

#include "AudioEncoder.h"
#include "MovieParts.h"
#include "TestPalettes.h"
#include "VideoEncoder.h"

#include "audio/SampleDecoder.h"
#include "container/SoundShape.h"
#include "container/VmdLayout.h"

namespace orvane::testing {

namespace {

// The cast wraps the value modulo 256; for example, frame 2, x 3, y 1 gives 32 + 3 + 1 = 36.
Picture FramePicture(const EngineMovieSpec& spec, int frame) {
    Picture p(spec.width, spec.height);
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x)
            p.At(x, y) = static_cast<std::uint8_t>(frame * 16 + x + y);
    return p;
}

// Slice n of the sound, as it is played: a saw whose start and slope differ
// from slice to slice, never at the zero level.
std::vector<std::int16_t> SliceSamples(const EngineMovieSpec& spec, int n, int channels) {
    std::vector<std::int16_t> s(static_cast<std::size_t>(spec.sliceSize) *
                                static_cast<std::size_t>(channels));
    // The saw repeats every 50 samples and rises in steps of (n % 7 + 1) * 40. For example, slice
    // 1 at index 3 gives 1000 + 37 + 3 * 2 * 40 = 1277.
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] =
            static_cast<std::int16_t>(1000 + 37 * n + static_cast<int>(i % 50) * (n % 7 + 1) * 40);
    return s;
}

Bytes SlicePayload(const EngineMovieSpec& spec, int n) {
    switch (spec.sound) {
    case SoundLayout::Mono8:
    case SoundLayout::Stereo8: {
        // Stereo8 draws twice as many samples per slice, one per channel.
        const int channels = spec.sound == SoundLayout::Stereo8 ? 2 : 1;
        auto samples = SliceSamples(spec, n, channels);
        Bytes raw;
        for (auto v : samples)
            raw.push_back(static_cast<std::uint8_t>(0x90 + (v / 40) % 100));
        return EncodeRaw8Slice(raw);
    }
    case SoundLayout::Mono16:
        return EncodeMono16Slice(SliceSamples(spec, n, 1));
    case SoundLayout::Stereo16:
        return EncodeStereo16Slice(SliceSamples(spec, n, 2));
    // None gets an empty payload here. Interleaved16 never reaches this function, because the
    // payload lambda handles it first.
    default:
        return {};
    }
}

} // namespace

Bytes BuildEngineMovie(const EngineMovieSpec& spec) {
    MovieBuilder b;
    b.SetSize(spec.width, spec.height);
    b.SetPalette(RampPalette());
    const bool sound = spec.sound != SoundLayout::None;
    if (sound) {
        SoundFormat format;
        format.layout = spec.sound;
        format.sampleRate = spec.sampleRate;
        format.sliceSize = spec.sliceSize;
        format.sliceCount = spec.sliceCount;
        format.extraFlags = spec.extraFlags;
        b.SetSound(format);
    }
    // Interleaved 16-bit slices are coded by ring slot, with predictors that
    // run on from slice to slice.
    InterleavedEncoder interleaved(spec.sliceSize);
    // Every Interleaved16 slice goes through the one encoder, so its predictors carry over from
    // call to call in slice order.
    auto payload = [&](int n, int slot) {
        if (spec.sound == SoundLayout::Interleaved16)
            return interleaved.EncodeSlice(slot, SliceSamples(spec, n, 1));
        return SlicePayload(spec, n);
    };
    int slice = 0;
    int slot = 0;
    for (int f = 0; f < spec.frames; ++f) {
        std::vector<Part> parts;
        if (sound && f == 0) {
            // The masked slices (all data: mask 0), after the leading slice
            // when the movie has one.
            const bool leading = (spec.extraFlags & vmd::kSoundLeadingSlice) != 0;
            // The masked slices are the ring slots minus the spare ones the flags ask for. A
            // leading slice is coded into slot 0 ahead of them.
            const int masked = spec.sliceCount - static_cast<int>(SpareSlots(spec.extraFlags));
            std::vector<Bytes> payloads;
            if (leading)
                payloads.push_back(payload(slice++, 0));
            for (int i = 0; i < masked; ++i)
                payloads.push_back(payload(slice++, i));
            parts.push_back(InitialAudioPart(0, payloads));
            // This is the ring slot of frame 1's slice. With four slots and no spare, masked is 4
            // and the slot is 0; with one spare, masked is 3 and the slot is 3.
            slot = masked % spec.sliceCount;
        } else if (sound) {
            parts.push_back(AudioSlicePart(payload(slice++, slot)));
            slot = (slot + 1) % spec.sliceCount;
        }
        const Picture picture = FramePicture(spec, f);
        parts.push_back(VideoPart(Rect::Whole(picture),
                                  EncodeVideo(VideoMethod::Raw, picture, Rect::Whole(picture))));
        b.AddFrame(std::move(parts));
    }
    Bytes bytes = b.Build();
    // std::min stops the size from wrapping below zero; a cut longer than the file leaves it
    // empty.
    bytes.resize(bytes.size() - std::min(spec.cutBytes, bytes.size()));
    return bytes;
}

std::vector<std::uint8_t> EngineMovieFrame(const EngineMovieSpec& spec, int frame) {
    return FramePicture(spec, frame).pixels;
}

MovieOnDisk LoadFromBytes(const Bytes& bytes, const std::string& name) {
    MovieOnDisk m;
    m.file = std::make_unique<TempFile>(bytes, name);
    // The temporary file must already be written, because TVMD opens it by path. The movie field
    // is declared after the file, so the struct drops its movie reference before the file is
    // removed.
    m.movie = std::make_shared<TVMD>(m.file->path());
    if (!m.movie->LoadHeader())
        m.movie.reset();
    return m;
}

} // namespace orvane::testing
