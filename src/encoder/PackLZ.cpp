#include "PackLZ.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

namespace orvane::encoder {
namespace {

constexpr std::size_t kWindowSize = 4096;
constexpr std::uint32_t kExtendedMarker = 0x56781234;
constexpr std::size_t kMinMatch = 3;
constexpr unsigned kHashBits = 14;
// A match this long ends the search: longer ones gain little for the time.
constexpr std::size_t kNiceLength = 64;

struct Match {
    std::size_t length = 0;
    std::size_t distance = 0; // 1..4096 bytes back in the data with its 0x20 prelude
};

// Hash chains over `text`, which is the data with 4096 bytes of 0x20 in front:
// those stand for the window's initial content, so a match may reach into it.
// A chain is never followed past the window, so its links need only a ring of
// the last 4096 positions.
class MatchFinder {
  public:
    MatchFinder(const std::vector<std::uint8_t>& text, std::size_t chainLimit)
        : text_(text), chainLimit_(chainLimit), head_(std::size_t{1} << kHashBits, -1),
          prev_(kWindowSize, -1) {}

    void Insert(std::size_t pos) {
        if (pos + kMinMatch > text_.size())
            return;
        const std::size_t h = Hash(pos);
        prev_[pos % kWindowSize] = head_[h];
        head_[h] = static_cast<std::int32_t>(pos);
    }

    Match Find(std::size_t pos, std::size_t maxLength) const {
        Match best;
        if (maxLength < kMinMatch || pos + kMinMatch > text_.size())
            return best;
        const std::size_t lowest = pos - kWindowSize; // the prelude guarantees pos >= 4096
        std::size_t tries = 0;
        for (std::int32_t c = head_[Hash(pos)]; c >= 0 && tries < chainLimit_;
             c = prev_[static_cast<std::size_t>(c) % kWindowSize], ++tries) {
            const auto cand = static_cast<std::size_t>(c);
            if (cand < lowest)
                break; // chains run from newest to oldest
            if (text_[cand + best.length] != text_[pos + best.length])
                continue;
            const std::size_t len = MatchLength(cand, pos, maxLength);
            if (len > best.length) {
                best = {len, pos - cand};
                if (len >= std::min(maxLength, kNiceLength))
                    break;
            }
        }
        return best.length >= kMinMatch ? best : Match{};
    }

  private:
    // How many bytes from `cand` equal those from `pos`, up to `maxLength`:
    // eight at a time, then one by one.
    std::size_t MatchLength(std::size_t cand, std::size_t pos, std::size_t maxLength) const {
        const std::uint8_t* a = text_.data() + cand;
        const std::uint8_t* b = text_.data() + pos;
        std::size_t len = 0;
        while (std::endian::native == std::endian::little && len + 8 <= maxLength) {
            std::uint64_t x = 0, y = 0;
            std::memcpy(&x, a + len, 8);
            std::memcpy(&y, b + len, 8);
            if (x != y)
                return len + static_cast<std::size_t>(std::countr_zero(x ^ y)) / 8;
            len += 8;
        }
        while (len < maxLength && a[len] == b[len])
            ++len;
        return len;
    }

    std::size_t Hash(std::size_t pos) const {
        const std::uint32_t v = static_cast<std::uint32_t>(text_[pos]) << 16 |
                                static_cast<std::uint32_t>(text_[pos + 1]) << 8 | text_[pos + 2];
        return (v * 2654435761u) >> (32 - kHashBits);
    }

    const std::vector<std::uint8_t>& text_;
    std::size_t chainLimit_;
    std::vector<std::int32_t> head_;
    std::vector<std::int32_t> prev_;
};

// Collects items into groups of eight behind their flag byte.
class GroupWriter {
  public:
    explicit GroupWriter(Bytes& out) : out_(out) {}

    void Literal(std::uint8_t b) {
        Begin();
        flags_ = static_cast<std::uint8_t>(flags_ | (1u << items_));
        out_.push_back(b);
        End();
    }
    void Reference(std::size_t windowPos, std::size_t length, bool extended) {
        Begin();
        const auto lo = static_cast<std::uint8_t>(windowPos & 0xFF);
        const auto hi = static_cast<std::uint8_t>((windowPos >> 8) << 4);
        out_.push_back(lo);
        if (extended && length >= 18) {
            out_.push_back(static_cast<std::uint8_t>(hi | 0x0F));
            out_.push_back(static_cast<std::uint8_t>(length - 18));
        } else {
            out_.push_back(static_cast<std::uint8_t>(hi | (length - 3)));
        }
        End();
    }
    // The bits of a last, short group are never looked at; they are set, which
    // also gives literal-only streams a 0xFF flag byte with fewer than eight
    // bytes owed.
    void Finish() {
        if (items_ == 0)
            return;
        out_[flagPos_] = static_cast<std::uint8_t>(flags_ | (0xFFu << items_));
        items_ = 0;
    }

  private:
    void Begin() {
        if (items_ != 0)
            return;
        flagPos_ = out_.size();
        flags_ = 0;
        out_.push_back(0);
    }
    void End() {
        if (++items_ < 8)
            return;
        out_[flagPos_] = flags_;
        items_ = 0;
    }

    Bytes& out_;
    std::size_t flagPos_ = 0;
    std::uint8_t flags_ = 0;
    unsigned items_ = 0;
};

} // namespace

Bytes PackLZ(std::span<const std::uint8_t> data, LZMode mode, const LZOptions& options) {
    return *PackLZBelow(data, mode, options, SIZE_MAX);
}

std::optional<Bytes> PackLZBelow(std::span<const std::uint8_t> data, LZMode mode,
                                 const LZOptions& options, std::size_t limit,
                                 std::size_t* longestMatch) {
    const bool extended = mode == LZMode::Extended;
    const std::size_t maxLength = extended ? 273 : 18;
    const std::size_t windowStart = extended ? 273 : 4078;

    Bytes out;
    out.reserve(data.size() + data.size() / 8 + 16);
    AppendU32(out, static_cast<std::uint32_t>(data.size()));
    if (extended)
        AppendU32(out, kExtendedMarker);

    std::vector<std::uint8_t> text(kWindowSize + data.size(), 0x20);
    std::copy(data.begin(), data.end(), text.begin() + kWindowSize);
    MatchFinder finder(text, options.chainLimit);
    // The prelude's positions all start with three spaces but for its last
    // two, so they share one chain, and a search, newest first, never reaches
    // past its first `chainLimit` entries: the older ones need no inserting.
    for (std::size_t p = kWindowSize - std::min(kWindowSize, options.chainLimit + 2);
         p < kWindowSize; ++p)
        finder.Insert(p);

    GroupWriter groups(out);
    std::size_t longest = 0;
    if (longestMatch != nullptr)
        *longestMatch = 0;
    auto find = [&](std::size_t i) {
        // A plain stream's first flag byte is odd, so it never reads as the marker.
        if (options.literalsOnly || (!extended && i == 0) || i >= data.size())
            return Match{};
        const Match found = finder.Find(kWindowSize + i, std::min(maxLength, data.size() - i));
        longest = std::max(longest, found.length);
        return found;
    };
    std::size_t i = 0;
    Match m = find(0);
    while (i < data.size()) {
        // The stream only grows: once this long, it cannot end shorter.
        if (out.size() >= limit)
            return std::nullopt;
        const std::size_t pos = kWindowSize + i;
        if (m.length == 0) {
            groups.Literal(data[i]);
            finder.Insert(pos);
            m = find(++i);
            continue;
        }
        // Lazy matching: a longer match one byte on is worth a literal first.
        finder.Insert(pos);
        const Match next =
            options.lazy && m.length < std::min(maxLength, kNiceLength) ? find(i + 1) : Match{};
        if (next.length > m.length) {
            groups.Literal(data[i]);
            ++i;
            m = next;
            continue;
        }
        // The window byte written d bytes before position i sits at (r - d) mod 4096.
        const std::size_t writePos = (windowStart + i) % kWindowSize;
        const std::size_t windowPos = (writePos + kWindowSize - m.distance) % kWindowSize;
        groups.Reference(windowPos, m.length, extended);
        for (std::size_t k = 1; k < m.length; ++k)
            finder.Insert(pos + k);
        i += m.length;
        m = find(i);
    }
    groups.Finish();
    if (longestMatch != nullptr)
        *longestMatch = longest;
    if (out.size() >= limit)
        return std::nullopt;
    return out;
}

bool ExtendedIsPlainAndMarker(std::span<const std::uint8_t> data, std::size_t longestPlainMatch) {
    constexpr std::size_t kLongestPlain = 18;
    const bool opensWithSpaces =
        data.size() >= kMinMatch && data[0] == 0x20 && data[1] == 0x20 && data[2] == 0x20;
    return longestPlainMatch < kLongestPlain && !opensWithSpaces;
}

} // namespace orvane::encoder
