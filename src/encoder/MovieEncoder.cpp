#include "MovieEncoder.h"

#include "AudioEncoder.h"

#include "container/MovieLimits.h"

#include <algorithm>
#include <span>
#include <string>

namespace orvane::encoder {
namespace {

bool SixteenBit(SoundLayout layout) {
    return layout != SoundLayout::None && ShapeOf({layout, 22050, 1, 1, 0, {}}).bitsPerSample == 16;
}

// Samples (all channels) in one slice: the slot's bytes as the device plays them.
std::size_t ValuesPerSlice(const SoundFormat& sound) {
    const SoundShape shape = ShapeOf(sound);
    return static_cast<std::size_t>(shape.slotBytes / (shape.bitsPerSample == 16 ? 2u : 1u));
}

// Slices the initial audio part holds: a leading slice, then one for every
// slot its mask covers.
std::size_t InitialSlices(const SoundFormat& sound) {
    const SoundShape shape = ShapeOf(sound);
    if (shape.sliceCount <= shape.spareSlots)
        return 0; // a ring the player refuses
    return (shape.leadingSlice ? 1u : 0u) + shape.sliceCount - shape.spareSlots;
}

// Codes the track slice by slice, in ring order, as the frames take them.
class SliceCoder {
  public:
    SliceCoder(const MovieInput& input, bool keepDecoded)
        : keepDecoded_(keepDecoded), sound_(input.sound), samples_(input.samples),
          perSlice_(ValuesPerSlice(input.sound)), interleaved_(input.sound.sliceSize),
          // Interleaved slices of an odd size share a sample across each pair
          // of slots; a silent slot would take half of it, so all are data.
          silenceAllowed_(sound_.layout != SoundLayout::Interleaved16 ||
                          sound_.sliceSize % 2 == 0) {}

    struct Slice {
        bool silent = false;
        Bytes payload;
    };

    // The next slice, for ring slot `slot`; it may come out silent (no
    // payload) only where the part it goes into can say so.
    Slice Next(EncodedMovie& out, int slot, bool maySilence = true) {
        const std::size_t first = std::min(next_ * perSlice_, samples_.size());
        const std::size_t last = std::min(first + perSlice_, samples_.size());
        std::vector<std::int16_t> values(samples_.begin() + static_cast<std::ptrdiff_t>(first),
                                         samples_.begin() + static_cast<std::ptrdiff_t>(last));
        values.resize(perSlice_, 0);
        ++next_;

        Slice slice;
        if (!SixteenBit(sound_.layout)) {
            Bytes bytes(values.size());
            std::transform(values.begin(), values.end(), bytes.begin(), ToUnsigned8);
            for (std::uint8_t b : bytes)
                Compare(out, (b - 128) * 256.0);
            if (keepDecoded_)
                Append(out.decodedSound, bytes);
            slice.silent = maySilence && std::all_of(bytes.begin(), bytes.end(),
                                                     [](std::uint8_t b) { return b == 0x80; });
            if (!slice.silent)
                slice.payload = EncodeRaw8Slice(bytes);
            return slice;
        }
        std::vector<std::int16_t> decoded(values.size(), 0);
        slice.silent =
            maySilence && silenceAllowed_ &&
            std::all_of(values.begin(), values.end(), [](std::int16_t v) { return v == 0; });
        if (slice.silent) {
            if (sound_.layout == SoundLayout::Interleaved16)
                interleaved_.SilentSlice(slot);
        } else if (sound_.layout == SoundLayout::Mono16) {
            slice.payload = EncodeMono16Slice(values, decoded);
        } else if (sound_.layout == SoundLayout::Stereo16) {
            slice.payload = EncodeStereo16Slice(values, decoded);
        } else {
            slice.payload = interleaved_.EncodeSlice(slot, values, decoded);
        }
        for (std::int16_t v : decoded) {
            Compare(out, v);
            if (keepDecoded_)
                AppendI16(out.decodedSound, v);
        }
        return slice;
    }

  private:
    // Adds the next decoded value against its input sample, if it has one.
    void Compare(EncodedMovie& out, double decoded) {
        if (compared_ >= samples_.size())
            return;
        const double in = samples_[compared_++];
        out.soundSignal += in * in;
        out.soundNoise += (in - decoded) * (in - decoded);
    }

    bool keepDecoded_;
    std::size_t compared_ = 0;
    const SoundFormat& sound_;
    const std::vector<std::int16_t>& samples_;
    std::size_t perSlice_;
    std::size_t next_ = 0;
    InterleavedEncoder interleaved_;
    bool silenceAllowed_;
};

std::size_t PackingIndex(const std::optional<LZMode>& packing) {
    return !packing ? 0 : *packing == LZMode::Plain ? 1 : 2;
}

} // namespace

int ChannelsOf(SoundLayout layout) {
    return layout == SoundLayout::None ? 0 : ShapeOf({layout, 22050, 1, 1, 0, {}}).channels;
}

Result<> CheckShape(int width, int height, std::size_t frames, const SoundFormat& sound) {
    const bool hasSound = sound.layout != SoundLayout::None;
    const SoundShape shape = hasSound ? ShapeOf(sound) : SoundShape{};
    if (hasSound) {
        if (sound.sliceSize > 32767) {
            return Failure("slices of " + std::to_string(sound.sliceSize) +
                           " samples do not fit the header (32767 at most)");
        }
        if (sound.layout == SoundLayout::Interleaved16 && sound.sliceSize % 2 == 1 &&
            (shape.spareSlots != 0 || sound.sliceCount % 2 == 1)) {
            return Failure("interleaved 16-bit sound with an odd slice size needs an even slice "
                           "count and no spare slots");
        }
    }
    const std::uint32_t played = PlayedSampleRate(sound.sampleRate);
    std::string refusal = PlaybackRefusal(static_cast<std::uint64_t>(std::max(width, 0)),
                                          static_cast<std::uint64_t>(std::max(height, 0)), frames,
                                          hasSound ? &shape : nullptr, played);
    if (!refusal.empty())
        return Failure(std::move(refusal));
    return {};
}

std::size_t FramesForSound(const SoundFormat& sound, std::size_t sampleCount,
                           std::size_t pictures) {
    const std::size_t perSlice = ValuesPerSlice(sound);
    if (sound.layout == SoundLayout::None || perSlice == 0 || sound.sliceCount == 0)
        return pictures;
    const std::size_t slices = (sampleCount + perSlice - 1) / perSlice;
    const std::size_t ringFill = InitialSlices(sound);
    if (ringFill == 0)
        return pictures; // a ring the player refuses
    std::size_t frames =
        std::max(pictures, slices > ringFill ? slices - ringFill + 1 : std::size_t{1});
    // Interleaved slices of an odd size: the last slice must go to an odd
    // slot, which completes the sample the even slot before it holds back.
    const std::size_t lastSlot = (frames + ringFill - 2) % ringFill;
    if (sound.layout == SoundLayout::Interleaved16 && sound.sliceSize % 2 == 1 && lastSlot % 2 == 0)
        ++frames;
    return frames;
}

namespace {

// Codes every frame into a writer; the decoded sound is kept when asked.
MovieWriter EncodeFrames(const MovieInput& input, const EncodeSettings& settings, bool keepDecoded,
                         EncodedMovie& out) {
    const bool hasSound = input.sound.layout != SoundLayout::None;
    const std::size_t frames =
        input.pictures.empty()
            ? 0
            : FramesForSound(input.sound, input.samples.size(), input.pictures.size());

    MovieWriter movie;
    movie.SetSizeLimit(settings.sizeLimit);
    movie.SetSize(static_cast<std::uint16_t>(input.width),
                  static_cast<std::uint16_t>(input.height));
    if (!input.palettes.empty())
        movie.SetPalette(input.palettes.front());
    if (hasSound)
        movie.SetSound(input.sound);

    SliceCoder slices(input, keepDecoded);
    if (hasSound && keepDecoded) {
        // Every frame takes a slice, the first a ring's worth more: reserved
        // at once, as an hour of sound would otherwise be copied as it grows.
        const SoundShape shape = ShapeOf(input.sound);
        out.decodedSound.reserve((frames + shape.sliceCount + 1) * shape.slotBytes);
    }
    int slot = 0;                             // the ring slot the next frame's slice goes to
    Picture shown(input.width, input.height); // the decoder's image starts as all index 0
    Palette palette = input.palettes.empty() ? Palette{} : input.palettes.front();
    for (std::size_t f = 0; f < frames; ++f) {
        std::vector<Part> parts;
        if (hasSound && f == 0) {
            std::uint32_t mask = 0;
            std::vector<Bytes> data;
            const SoundShape shape = ShapeOf(input.sound);
            if (shape.leadingSlice) {
                // Loaded into slot 0 ahead of the masked slices; it cannot be silent.
                SliceCoder::Slice s = slices.Next(out, 0, false);
                out.stats.audioBytes += s.payload.size();
                data.push_back(std::move(s.payload));
            }
            for (std::size_t j = 0; j < shape.sliceCount - shape.spareSlots; ++j) {
                SliceCoder::Slice s = slices.Next(out, static_cast<int>(j), j < 32);
                if (s.silent) {
                    mask |= 1u << j;
                    ++out.stats.silentSlices;
                    continue;
                }
                out.stats.audioBytes += s.payload.size();
                data.push_back(std::move(s.payload));
            }
            parts.push_back(InitialAudioPart(mask, data));
            slot = static_cast<int>((shape.sliceCount - shape.spareSlots) % shape.sliceCount);
        } else if (hasSound) {
            SliceCoder::Slice s = slices.Next(out, slot);
            slot = (slot + 1) % static_cast<int>(input.sound.sliceCount);
            out.stats.silentSlices += s.silent;
            out.stats.audioBytes += s.payload.size();
            parts.push_back(s.silent ? SilentSlicePart() : AudioSlicePart(std::move(s.payload)));
        }

        const std::size_t p = std::min(f, input.pictures.size() - 1);
        const Picture& now = input.pictures[p];
        const Palette& nowPalette = input.palettes[p];
        const Palette* newPalette = nowPalette != palette ? &nowPalette : nullptr;
        out.stats.paletteChanges += newPalette != nullptr;
        if (const auto rect = ChangedRect(shown, now)) {
            VideoChoice choice = EncodeSmallest(now, *rect, shown, settings.lz);
            ++out.stats.methodCount[static_cast<std::size_t>(choice.method)]
                                   [PackingIndex(choice.packing)];
            parts.push_back(VideoPart(*rect, std::move(choice.data), newPalette));
            out.stats.videoBytes += parts.back().payload.size();
            shown = now;
        } else if (newPalette != nullptr) {
            parts.push_back(VideoPart(Rect{}, {}, newPalette));
            out.stats.videoBytes += parts.back().payload.size();
        } else {
            ++out.stats.framesWithoutVideo;
        }
        palette = nowPalette;
        movie.AddFrame(std::move(parts));
        // A movie past what its fields address is refused (WriteTo says at
        // which frame): no frame after that one is worth making.
        if (movie.PastLimit())
            break;
        if (settings.progress)
            settings.progress(f + 1, frames);
    }
    out.stats.frames = frames;
    return movie;
}

} // namespace

EncodedMovie EncodeMovie(const MovieInput& input, const EncodeSettings& settings) {
    EncodedMovie out;
    out.file = EncodeFrames(input, settings, true, out).Build();
    out.fileSize = out.file.size();
    return out;
}

Result<> EncodeMovieTo(const MovieInput& input, const EncodeSettings& settings,
                       const MovieWriter::ByteSink& write, EncodedMovie& out) {
    out = EncodedMovie{};
    const MovieWriter movie = EncodeFrames(input, settings, false, out);
    return movie.WriteTo([&](const std::uint8_t* data, std::size_t n) {
        out.fileSize += n;
        return write(data, n);
    });
}

} // namespace orvane::encoder
