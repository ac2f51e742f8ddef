/*
 * Holds an RGB24 picture as one index byte per pixel plus a list of its colours when it has at
 * most 256 colours, and as the RGB24 bytes otherwise. Hold walks the pixels once and gives each
 * new colour the next index through a small hash table. Reloaded keeps only a loader. Rgb and
 * RgbIn rebuild RGB24 from whichever of the three forms the picture has.
 */
#include "HeldPicture.h"

#include <cstdint>

namespace orvane::encoder {
namespace {

// An open-addressing table from colour to index, big enough for 256 colours.
class ColourTable {
  public:
    ColourTable() { keys_.fill(kEmpty); }

    // The colour's index, a new one when it is not in yet; -1 when it would
    // be the 257th.
    int IndexOf(std::uint32_t colour) {
        // The product keeps its top kBits bits, giving a slot in 0..1023; at most 256 of the 1024
        // slots are ever taken, so probing always reaches an empty slot and the loop ends.
        std::size_t slot = (colour * 2654435761u) >> (32 - kBits);
        while (keys_[slot] != kEmpty) {
            if (keys_[slot] == colour)
                return values_[slot];
            slot = (slot + 1) & (kSlots - 1);
        }
        if (count_ == 256)
            return -1;
        keys_[slot] = colour;
        values_[slot] = static_cast<std::uint8_t>(count_);
        return count_++;
    }

  private:
    static constexpr unsigned kBits = 10;
    static constexpr std::size_t kSlots = std::size_t{1} << kBits;
    static constexpr std::uint32_t kEmpty = 0xFFFFFFFF; // no 24-bit colour
    std::array<std::uint32_t, kSlots> keys_;
    std::array<std::uint8_t, kSlots> values_{};
    int count_ = 0;
};

} // namespace

HeldPicture HeldPicture::Hold(Bytes rgb) {
    HeldPicture held;
    const std::size_t pixels = rgb.size() / 3;
    held.pixels_ = pixels;
    Bytes indices(pixels);
    std::vector<std::array<std::uint8_t, 3>> colours;
    ColourTable table;
    // Starts at a value no 24-bit colour has, so the first pixel is always looked up; after that,
    // a run of one colour skips the table.
    std::uint32_t last = 0xFFFFFFFF;
    int lastIndex = 0;
    for (std::size_t p = 0; p < pixels; ++p) {
        const std::uint8_t* c = &rgb[3 * p];
        const std::uint32_t colour = std::uint32_t{c[0]} << 16 | std::uint32_t{c[1]} << 8 | c[2];
        if (colour != last) {
            lastIndex = table.IndexOf(colour);
            // A 257th colour: the picture keeps the RGB24 it came in, with no colours, so Indexed
            // is false.
            if (lastIndex < 0) {
                held.data_ = std::move(rgb);
                return held;
            }
            // IndexOf hands out indices in order, so a new colour's index equals the list's size.
            if (static_cast<std::size_t>(lastIndex) == colours.size())
                colours.push_back({c[0], c[1], c[2]});
            last = colour;
        }
        indices[p] = static_cast<std::uint8_t>(lastIndex);
    }
    if (colours.empty()) { // no pixel at all
        held.data_ = std::move(rgb);
        return held;
    }
    held.data_ = std::move(indices);
    held.colours_ = std::move(colours);
    return held;
}

HeldPicture HeldPicture::Reloaded(std::size_t pixels, std::function<Bytes()> load) {
    HeldPicture held;
    held.pixels_ = pixels;
    held.load_ = std::move(load);
    return held;
}

// For indexed or reloaded pictures the reference is to scratch, so it stays valid only while
// scratch is unchanged.
const Bytes& HeldPicture::RgbIn(Bytes& scratch) const {
    if (!Indexed() && !load_)
        return data_;
    scratch = Rgb();
    return scratch;
}

Bytes HeldPicture::Rgb() const {
    if (load_)
        return load_();
    if (!Indexed())
        return data_;
    // Example: indices {0, 1, 0} with colours {(255,0,0), (0,0,255)} give 9 bytes: red, blue, red.
    Bytes rgb(3 * data_.size());
    std::uint8_t* out = rgb.data();
    for (std::uint8_t index : data_) {
        const auto& c = colours_[index];
        *out++ = c[0];
        *out++ = c[1];
        *out++ = c[2];
    }
    return rgb;
}

std::vector<HeldPicture> HoldAll(std::vector<Bytes> frames) {
    std::vector<HeldPicture> held;
    held.reserve(frames.size());
    for (Bytes& rgb : frames)
        held.push_back(HeldPicture::Hold(std::move(rgb)));
    return held;
}

} // namespace orvane::encoder
