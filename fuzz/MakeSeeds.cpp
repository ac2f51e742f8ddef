// Writes the fuzzers' seed corpora with the movie writer: small, well-formed
// inputs that reach every kind of part, sound layout, video method and
// packing, so that the fuzzers start from the format rather than from noise.
//   orvane_fuzz_seeds DIR   ->  DIR/fuzz_movie/, DIR/fuzz_unpack_lz/, DIR/fuzz_video_part/
#include "AudioEncoder.h"
#include "MovieBuilder.h"
#include "MovieParts.h"
#include "PackLZ.h"
#include "TestPalettes.h"
#include "VideoEncoder.h"
#include "WriteFile.h"

#include "container/SoundShape.h"
#include "container/VmdLayout.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace orvane::testing;
namespace fs = std::filesystem;

int failures = 0;

void Save(const fs::path& dir, const std::string& name, const Bytes& bytes) {
    const std::string why = WriteFile((dir / name).string(), bytes);
    if (!why.empty()) {
        std::fprintf(stderr, "orvane_fuzz_seeds: %s\n", why.c_str());
        ++failures;
    }
}

// A picture with a gradient, a box and a little noise; `t` moves the box.
Picture Scene(int w, int h, int t) {
    Picture p(w, h);
    unsigned seed = 12345u + static_cast<unsigned>(t);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            seed = seed * 1103515245u + 12345u;
            const int noise = (seed >> 28) == 0 ? static_cast<int>(seed >> 16 & 7) : 0;
            p.At(x, y) = static_cast<std::uint8_t>((x + y) / 2 + noise);
        }
    }
    for (int y = h / 4; y < h / 2; ++y) {
        for (int x = t; x < t + w / 3 && x < w; ++x)
            p.At(x, y) = 0xFF; // 255 forces sub-runs
    }
    return p;
}

std::vector<std::int16_t> Tone(std::size_t n, int phase) {
    std::vector<std::int16_t> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<std::int16_t>(
            9000.0 * std::sin(0.3 * static_cast<double>(i + static_cast<std::size_t>(phase))));
    }
    return s;
}

// One slice payload of `layout` for ring slot `slot`.
Bytes Slice(SoundLayout layout, std::size_t sliceSize, int slot, InterleavedEncoder& interleaved) {
    switch (layout) {
    case SoundLayout::Mono8:
    case SoundLayout::Stereo8: {
        const std::size_t n = layout == SoundLayout::Stereo8 ? 2 * sliceSize : sliceSize;
        Bytes raw;
        for (std::int16_t v : Tone(n, slot))
            raw.push_back(ToUnsigned8(v));
        return EncodeRaw8Slice(raw);
    }
    case SoundLayout::Mono16:
        return EncodeMono16Slice(Tone(sliceSize, slot));
    case SoundLayout::Stereo16:
        return EncodeStereo16Slice(Tone(2 * sliceSize, slot));
    case SoundLayout::Interleaved16:
        return interleaved.EncodeSlice(slot, Tone(sliceSize, slot));
    case SoundLayout::None:
        break;
    }
    return {};
}

struct MovieSeed {
    std::string name;
    SoundFormat sound;
    VideoMethod method = VideoMethod::LineRunsWithSubRuns;
    std::optional<LZMode> packing;
    bool tablesAtEnd = false;
    bool otherParts = false;
    std::uint32_t mask = 0;
};

Bytes MakeMovie(const MovieSeed& m) {
    constexpr int kW = 24;
    constexpr int kH = 12;
    constexpr int kFrames = 4;
    MovieBuilder b;
    b.SetSize(kW, kH).SetPalette(RampPalette(0)).SetSound(m.sound);
    if (m.tablesAtEnd)
        b.SetFrameTablePlacement(FrameTablePlacement::AtEnd);

    InterleavedEncoder interleaved(m.sound.sliceSize);
    const bool sound = m.sound.layout != SoundLayout::None;
    const int spare = static_cast<int>(orvane::SpareSlots(m.sound.extraFlags));

    Picture before(kW, kH);
    for (int f = 0; f < kFrames; ++f) {
        std::vector<Part> parts;
        if (sound && f == 0) {
            std::vector<Bytes> slices;
            if (m.sound.extraFlags & orvane::vmd::kSoundLeadingSlice) {
                slices.push_back(Slice(m.sound.layout, m.sound.sliceSize, 0, interleaved));
            }
            const int masked = m.sound.sliceCount - spare;
            for (int j = 0; j < masked; ++j) {
                if (m.mask >> j & 1u) {
                    if (m.sound.layout == SoundLayout::Interleaved16)
                        interleaved.SilentSlice(j);
                } else {
                    slices.push_back(Slice(m.sound.layout, m.sound.sliceSize, j, interleaved));
                }
            }
            parts.push_back(InitialAudioPart(m.mask, slices));
        } else if (sound) {
            const int slot = (m.sound.sliceCount - spare - 1 + f) % m.sound.sliceCount;
            if (f == 2) {
                if (m.sound.layout == SoundLayout::Interleaved16)
                    interleaved.SilentSlice(slot);
                parts.push_back(SilentSlicePart());
            } else {
                parts.push_back(
                    AudioSlicePart(Slice(m.sound.layout, m.sound.sliceSize, slot, interleaved)));
            }
        }
        const Picture now = Scene(kW, kH, f * 3);
        const Palette pal = RampPalette(f);
        if (f == 0) {
            parts.push_back(VideoPart(Rect::Whole(now), EncodeVideo(m.method, now, Rect::Whole(now),
                                                                    nullptr, m.packing)));
        } else if (auto rect = ChangedRect(before, now)) {
            parts.push_back(VideoPart(*rect, EncodeVideo(m.method, now, *rect, &before, m.packing),
                                      f == 1 ? &pal : nullptr));
        }
        if (m.otherParts) {
            parts.push_back(OtherPart(3, Bytes{1, 2, 3, 4}));
            parts.push_back(StayInPlacePart(7));
            if (f == 3)
                parts.push_back(VideoPart(Rect::Whole(now), {}, &pal)); // palette only
        }
        b.AddFrame(std::move(parts));
        before = now;
    }
    return b.Build();
}

void MovieSeeds(const fs::path& dir) {
    const auto fmt = [](SoundLayout l, std::uint16_t size, std::uint16_t count,
                        std::uint16_t extra = 0,
                        Stereo16Marking marking = Stereo16Marking::NegativeSliceSize) {
        SoundFormat s;
        s.layout = l;
        s.sampleRate = 22222;
        s.sliceSize = size;
        s.sliceCount = count;
        s.extraFlags = extra;
        s.stereo16 = marking;
        return s;
    };
    using orvane::vmd::kSoundLeadingSlice;
    using orvane::vmd::kSoundOneFewer;
    const std::vector<MovieSeed> seeds = {
        {"silent_method1", {}, VideoMethod::LineRuns, std::nullopt, false, true, 0},
        {"silent_method2_tables_at_end", {}, VideoMethod::Raw, std::nullopt, true, false, 0},
        {"mono8_method3_plainlz", fmt(SoundLayout::Mono8, 20, 3), VideoMethod::LineRunsWithSubRuns,
         LZMode::Plain, false, false, 0b1},
        {"mono16_method3_extendedlz", fmt(SoundLayout::Mono16, 16, 4, kSoundLeadingSlice),
         VideoMethod::LineRunsWithSubRuns, LZMode::Extended, false, true, 0b10},
        {"stereo8_method2_plainlz", fmt(SoundLayout::Stereo8, 10, 3, kSoundOneFewer),
         VideoMethod::Raw, LZMode::Plain, false, false, 0},
        {"stereo16_negative_size", fmt(SoundLayout::Stereo16, 12, 3), VideoMethod::LineRuns,
         LZMode::Extended, false, false, 0},
        {"stereo16_interleaved_bit",
         fmt(SoundLayout::Stereo16, 12, 3, 0, Stereo16Marking::InterleavedBit), VideoMethod::Raw,
         std::nullopt, true, false, 0b1},
        {"interleaved16_odd_slices",
         fmt(SoundLayout::Interleaved16, 15, 5, kSoundLeadingSlice | kSoundOneFewer),
         VideoMethod::LineRunsWithSubRuns, std::nullopt, false, true, 0b100},
        {"interleaved16_even_slices", fmt(SoundLayout::Interleaved16, 16, 4), VideoMethod::LineRuns,
         LZMode::Plain, false, false, 0},
    };
    for (const MovieSeed& m : seeds)
        Save(dir, m.name + ".vmd", MakeMovie(m));
}

Bytes WithDestSize(std::uint16_t destSize, const Bytes& stream) {
    Bytes out;
    AppendU16(out, destSize);
    Append(out, stream);
    return out;
}

void UnpackSeeds(const fs::path& dir) {
    const Picture pic = Scene(40, 20, 5);
    // Large enough for the unpacker's fast path, which stays a few kilobytes
    // away from the end of the stream.
    const Picture large = Scene(160, 40, 7);
    Bytes text;
    for (const char* s = "the quick brown fox jumps over the lazy dog, the lazy dog sleeps "; *s;
         ++s) {
        text.push_back(static_cast<std::uint8_t>(*s));
    }
    Bytes runs(600, 0x41); // long overlapping matches
    for (std::size_t i = 300; i < runs.size(); i += 7)
        runs[i] = 0x42;

    struct Input {
        const char* name;
        const Bytes* data;
    };
    for (const Input& in : {Input{"picture", &pic.pixels}, Input{"large_picture", &large.pixels},
                            Input{"text", &text}, Input{"runs", &runs}}) {
        for (LZMode mode : {LZMode::Plain, LZMode::Extended}) {
            const std::string tag =
                std::string(in.name) + (mode == LZMode::Plain ? "_plain" : "_extended");
            const Bytes stream = PackLZ(*in.data, mode);
            const auto size = static_cast<std::uint16_t>(in.data->size());
            Save(dir, tag + ".lz", WithDestSize(static_cast<std::uint16_t>(size + 272), stream));
            Save(dir, tag + "_short_dest.lz",
                 WithDestSize(static_cast<std::uint16_t>(size / 3), stream));
        }
    }
    LZOptions literals;
    literals.literalsOnly = true;
    Save(dir, "literals_only.lz", WithDestSize(200, PackLZ(text, LZMode::Plain, literals)));
}

void VideoPartSeeds(const fs::path& dir) {
    constexpr int kW = 32;
    constexpr int kH = 16;
    const Picture before = Scene(kW, kH, 0);
    const Picture now = Scene(kW, kH, 6);
    const Rect rect = ChangedRect(before, now).value_or(Rect::Whole(now));
    for (VideoMethod method :
         {VideoMethod::LineRuns, VideoMethod::Raw, VideoMethod::LineRunsWithSubRuns}) {
        for (std::optional<LZMode> packing :
             {std::optional<LZMode>{}, std::optional<LZMode>{LZMode::Plain},
              std::optional<LZMode>{LZMode::Extended}}) {
            const Bytes video = EncodeVideo(method, now, rect, &before, packing);
            Bytes input;
            input.push_back(kW - 1);
            input.push_back(kH - 1);
            AppendU16(input, rect.left);
            AppendU16(input, rect.top);
            AppendU16(input, static_cast<std::uint16_t>(rect.Width()));
            AppendU16(input, static_cast<std::uint16_t>(rect.Height()));
            AppendU16(input, static_cast<std::uint16_t>(kW * kH + 512));
            Append(input, video);
            std::string name = "method" + std::to_string(static_cast<int>(method));
            if (packing)
                name += *packing == LZMode::Plain ? "_plainlz" : "_extendedlz";
            Save(dir, name + ".part", input);
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvane_fuzz_seeds DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    const std::vector<std::pair<const char*, void (*)(const fs::path&)>> targets = {
        {"fuzz_movie", MovieSeeds},
        {"fuzz_unpack_lz", UnpackSeeds},
        {"fuzz_video_part", VideoPartSeeds}};
    for (const auto& [name, make] : targets) {
        std::error_code ec;
        fs::create_directories(root / name, ec);
        if (ec) {
            std::fprintf(stderr, "orvane_fuzz_seeds: %s: %s\n", (root / name).string().c_str(),
                         ec.message().c_str());
            return 1;
        }
        make(root / name);
    }
    return failures == 0 ? 0 : 1;
}
