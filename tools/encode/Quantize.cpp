#include "Quantize.h"

#include "Dither.h"

#include <libimagequant.h>

#include <array>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <optional>

namespace orvane::encode {
namespace {

using encoder::Bytes;
using encoder::HeldPicture;

std::size_t CoarseColour(const std::uint8_t* c) {
    return static_cast<std::size_t>((c[0] >> 4) << 8 | (c[1] >> 4) << 4 | c[2] >> 4);
}

// Colours at 4 bits a component: enough to see a scene change.
std::vector<std::uint32_t> CoarseHistogram(const HeldPicture& picture) {
    std::vector<std::uint32_t> h(4096, 0);
    if (picture.Indexed()) {
        std::array<std::uint32_t, 256> uses{};
        for (std::uint8_t index : picture.Indices())
            ++uses[index];
        for (std::size_t i = 0; i < picture.Colours().size(); ++i)
            h[CoarseColour(picture.Colours()[i].data())] += uses[i];
        return h;
    }
    Bytes scratch;
    const Bytes& rgb = picture.RgbIn(scratch);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3)
        ++h[CoarseColour(&rgb[i])];
    return h;
}

// The share of pixels in a different coarse colour.
double Distance(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b,
                std::size_t pixels) {
    std::uint64_t moved = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        moved += a[i] > b[i] ? a[i] - b[i] : b[i] - a[i];
    return static_cast<double>(moved) / (2.0 * static_cast<double>(pixels));
}

Bytes ToRgba(const Bytes& rgb) {
    Bytes rgba(rgb.size() / 3 * 4);
    for (std::size_t p = 0, q = 0; p + 2 < rgb.size(); p += 3, q += 4) {
        rgba[q] = rgb[p];
        rgba[q + 1] = rgb[p + 1];
        rgba[q + 2] = rgb[p + 2];
        rgba[q + 3] = 255;
    }
    return rgba;
}

template <class T, void (*Free)(T*)> struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Attr = std::unique_ptr<liq_attr, Deleter<liq_attr, liq_attr_destroy>>;
using Histogram = std::unique_ptr<liq_histogram, Deleter<liq_histogram, liq_histogram_destroy>>;
using Image = std::unique_ptr<liq_image, Deleter<liq_image, liq_image_destroy>>;
using LiqResult = std::unique_ptr<liq_result, Deleter<liq_result, liq_result_destroy>>;

constexpr std::size_t kFramesSampledPerScene = 12;
constexpr std::size_t kSceneLookAhead = 120;
// How much worse than the scene's first frame (PSNR, dB) a frame may be shown
// before it starts a scene of its own: a scene shown better than kGoodPsnr
// may fall to kGoodPsnr - kPsnrMargin; below kFloorPsnr, a frame only a
// little worse than the scene's first already starts a new one.
constexpr double kGoodPsnr = 35.0;
constexpr double kPsnrMargin = 2.0;
constexpr double kFloorPsnr = 32.0;
constexpr double kFloorMargin = 0.5;

// A result whose palette is `result`'s as refined by mapping `frame`, every
// colour fixed; or nothing when libimagequant refuses.
LiqResult FixPalette(liq_attr* attr, liq_result* result, const HeldPicture& frame, int width,
                     int height) {
    Bytes rgba = ToRgba(frame.Rgb());
    Image image(liq_image_create_rgba(attr, rgba.data(), width, height, 0));
    Bytes scratch(rgba.size() / 4);
    if (!image ||
        liq_write_remapped_image(result, image.get(), scratch.data(), scratch.size()) != LIQ_OK)
        return nullptr;
    const liq_palette* palette = liq_get_palette(result);
    Histogram fixed(liq_histogram_create(attr));
    if (liq_histogram_add_image(fixed.get(), attr, image.get()) != LIQ_OK)
        return nullptr;
    for (unsigned i = 0; i < palette->count; ++i)
        if (liq_histogram_add_fixed_color(fixed.get(), palette->entries[i], 0) != LIQ_OK)
            return nullptr;
    liq_result* raw = nullptr;
    if (liq_histogram_quantize(fixed.get(), attr, &raw) != LIQ_OK)
        return nullptr;
    return LiqResult(raw);
}

// libimagequant parallelises only short loops with OpenMP; between them its
// idle threads spin, which costs more CPU time than the loops save (the
// dithering that takes most of the time runs on one thread anyway). It runs
// on the calling thread alone. The OpenMP runtime is libimagequant's own
// dependency, so it is looked up rather than linked: a libimagequant built
// without OpenMP simply has nothing to set.
void QuantizeOnOneThread() {
    using SetThreads = void (*)(int);
    if (void* set = ::dlsym(RTLD_DEFAULT, "omp_set_num_threads"))
        reinterpret_cast<SetThreads>(set)(1);
}

} // namespace

Result<encoder::PalettedFrames> QuantizeFrames(std::vector<HeldPicture> frames, int width,
                                               int height, const QuantizeSettings& settings) {
    encoder::PalettedFrames out;
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    Attr attr(liq_attr_create());
    if (!attr) {
        return Failure("libimagequant could not start");
    }
    QuantizeOnOneThread();
    liq_set_speed(attr.get(), 5);
    // The palette keeps 6 bits a component: ask for colours it can show.
    liq_set_min_posterization(attr.get(), 2);

    // Each frame's coarse colours, made once: the next scene may look again
    // at frames this one looked at.
    std::vector<std::vector<std::uint32_t>> coarse(frames.size());
    const auto coarseOf = [&](std::size_t f) -> const std::vector<std::uint32_t>& {
        if (coarse[f].empty())
            coarse[f] = CoarseHistogram(frames[f]);
        return coarse[f];
    };

    std::size_t first = 0;
    while (first < frames.size()) {
        // The scene's palette comes from a sample of the frames up to the
        // first that looks different (coarse colours) from the scene's start.
        const auto& startHistogram = coarseOf(first);
        std::size_t look = first + 1;
        while (look < frames.size() && look - first < kSceneLookAhead &&
               Distance(coarseOf(look), startHistogram, pixels) <= settings.sceneChange)
            ++look;
        Histogram histogram(liq_histogram_create(attr.get()));
        const std::size_t step = std::max<std::size_t>(1, (look - first) / kFramesSampledPerScene);
        for (std::size_t f = first; f < look; f += step) {
            Bytes rgba = ToRgba(frames[f].Rgb());
            Image image(liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0));
            if (!image ||
                liq_histogram_add_image(histogram.get(), attr.get(), image.get()) != LIQ_OK) {
                return Failure("libimagequant refused frame " + std::to_string(f));
            }
        }
        liq_result* raw = nullptr;
        LiqResult refined;
        LiqResult result;
        if (liq_histogram_quantize(histogram.get(), attr.get(), &raw) == LIQ_OK) {
            refined.reset(raw);
            // Remapping refines the palette to the picture it maps; fixing
            // the refined colours keeps one palette for the whole scene.
            result = FixPalette(attr.get(), refined.get(), frames[first], width, height);
        }
        if (!result) {
            return Failure("libimagequant could not make a palette for frame " +
                           std::to_string(first));
        }
        // Dithered frames are mapped by the Ditherer, the others by libimagequant.
        liq_set_dithering_level(result.get(), 0.0f);
        encoder::Palette palette{};
        const liq_palette* lp = liq_get_palette(result.get());
        const unsigned entries = std::min(lp->count, 256u);
        for (unsigned i = 0; i < entries; ++i) {
            palette[3 * i] = encoder::SixBit(lp->entries[i].r);
            palette[3 * i + 1] = encoder::SixBit(lp->entries[i].g);
            palette[3 * i + 2] = encoder::SixBit(lp->entries[i].b);
        }
        std::optional<Ditherer> ditherer;
        if (settings.dither)
            ditherer.emplace(palette, entries);

        // The scene lasts while its palette fits: a frame shown clearly worse
        // than the scene's first (PSNR against its own input, as the player
        // shows it) starts the next scene.
        double scenePsnr = 0;
        Bytes before; // the frame before, as RGB24
        std::size_t f = first;
        for (; f < frames.size(); ++f) {
            Bytes now = frames[f].Rgb();
            encoder::Picture picture(width, height);
            if (ditherer) {
                ditherer->Map(now, picture);
            } else {
                Bytes rgba = ToRgba(now);
                Image image(liq_image_create_rgba(attr.get(), rgba.data(), width, height, 0));
                if (!image ||
                    liq_write_remapped_image(result.get(), image.get(), picture.pixels.data(),
                                             picture.pixels.size()) != LIQ_OK)
                    return Failure("libimagequant could not map frame " + std::to_string(f));
            }
            double psnr = 0;
            if (f == first) {
                psnr = scenePsnr = encoder::ShownPsnr(now, picture, palette);
            } else {
                // Still pixels keep the index they had.
                const auto& previous = out.pictures.back().pixels;
                for (std::size_t p = 0; p < pixels; ++p)
                    if (now[3 * p] == before[3 * p] && now[3 * p + 1] == before[3 * p + 1] &&
                        now[3 * p + 2] == before[3 * p + 2])
                        picture.pixels[p] = previous[p];
                psnr = encoder::ShownPsnr(now, picture, palette);
                if (psnr < std::min(scenePsnr, kGoodPsnr) - kPsnrMargin ||
                    (psnr < kFloorPsnr && psnr < scenePsnr - kFloorMargin))
                    break;
            }
            out.pictures.push_back(std::move(picture));
            out.palettes.push_back(palette);
            out.psnr.push_back(psnr);
            before = std::move(now);
            // Only this frame and later ones are looked at from here on.
            if (f > 0) {
                frames[f - 1] = {};
                std::vector<std::uint32_t>().swap(coarse[f - 1]);
            }
        }
        first = f;
    }
    return out;
}

} // namespace orvane::encode
