#include "DropIn.h"

#include "MovieWriter.h"

#include "container/LittleEndian.h"
#include "container/MovieErrors.h"
#include "container/TVMD.h"
#include "container/VmdLayout.h"

#include <algorithm>
#include <cstring>

namespace orvane::encoder {

OriginalFrames::OriginalFrames() = default;
OriginalFrames::~OriginalFrames() = default;

Result<std::unique_ptr<OriginalFrames>> OriginalFrames::Open(const std::string& path) {
    std::unique_ptr<OriginalFrames> m(new OriginalFrames());
    try {
        m->movie_ = std::make_unique<TVMD>(path);
        if (!m->movie_->LoadHeader()) {
            return Failure(path + ": " +
                           (m->movie_->LoadError().empty() ? std::string("not a VMD movie")
                                                           : m->movie_->LoadError()));
        }
        m->raw_ = std::make_unique<MovieFile>();
        if (!m->raw_->Open(path))
            return Failure(path + ": " + m->raw_->OpenError());
        m->raw_->Seek(2);
        m->raw_->ReadAll(m->header_.data(), m->header_.size());
    } catch (const std::exception& e) {
        return Failure(path + ": " + e.what());
    }
    return m;
}

int OriginalFrames::Width() const {
    return movie_->Facts().MovieWidth;
}
int OriginalFrames::Height() const {
    return movie_->Facts().MovieHeight;
}
std::size_t OriginalFrames::FrameCount() const {
    return static_cast<std::size_t>(movie_->GetFrameCount());
}
FrameRate OriginalFrames::Rate() const {
    return MovieFrameRate(movie_->Facts());
}
bool OriginalFrames::HasSound() const {
    return movie_->HasSound();
}
std::uint64_t OriginalFrames::FileSize() const {
    return raw_->Size();
}
const std::uint8_t* OriginalFrames::Pixels() const {
    return movie_->FrameBuffer.data();
}

Palette OriginalFrames::CurrentPalette() const {
    Palette p{};
    for (std::size_t i = 0; i < 256; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            p[3 * i + c] = movie_->Palette->Entries[4 * i + c];
        }
    }
    return p;
}

Result<> OriginalFrames::Next() {
    const std::string& path = movie_->Path();
    if (next_ >= FrameCount())
        return Failure(path + ": no frame after the last");
    const std::size_t frame = next_++;
    parts_.clear();
    try {
        movie_->DecodeFrame(static_cast<std::int32_t>(frame));
        // The parts as stored: each payload follows the one before, by Size;
        // Type 5 takes no bytes.
        std::uint64_t position =
            LoadU32(movie_->FrameTable.data() + frame * vmd::kFrameEntrySize + vmd::kFramePosition);
        const std::size_t perFrame = movie_->HeaderU16(vmd::kPartsPerFrame);
        const std::uint8_t* entry =
            movie_->PartTable.data() + frame * perFrame * vmd::kPartEntrySize;
        for (std::size_t i = 0; i < perFrame; ++i, entry += vmd::kPartEntrySize) {
            const std::uint8_t type = entry[vmd::kPartType];
            if (type == vmd::kPartEnd) {
                break;
            }
            std::array<std::uint8_t, 16> e{};
            std::memcpy(e.data(), entry, e.size());
            Bytes payload;
            if (type != vmd::kPartStayInPlace) {
                const std::uint32_t size = LoadU32(entry + vmd::kPartSize);
                if (size > raw_->Size() || position > raw_->Size() - size) {
                    return Failure(path + ": frame " + std::to_string(frame) +
                                   " has a part past the end of the file");
                }
                payload.resize(size);
                raw_->Seek(position);
                raw_->ReadAll(payload.data(), size);
                position += size;
            }
            // Copied as stored: the entry keeps its own Size.
            parts_.push_back(Part{e, std::move(payload), false});
        }
        // The decoder walks the sound by the slices it reads, not by Size: the
        // two must agree, or the copy would not play as the original does.
        if (movie_->File.Position() != position || !movie_->DecodeIssue().empty()) {
            return Failure(path + ": frame " + std::to_string(frame) +
                           "'s parts are not what their sizes say; it cannot be copied exactly");
        }
    } catch (const std::exception& e) {
        return Failure(path + ": " + e.what());
    }
    return {};
}

Result<Bytes> MakeDropIn(OriginalFrames& original, const ChangeFrame& change, DropInStats& stats,
                         const LZOptions& lz) {
    const int w = original.Width(), h = original.Height();
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    MovieWriter builder;
    builder.SetSize(static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h));

    // What the player's image and palette hold after the frames so far, in the
    // new movie and in the original.
    Picture shown(w, h, 0);
    Palette shownPalette{};
    std::copy_n(original.Header().begin() + vmd::kPaletteData, 768, shownPalette.begin());
    Picture before(w, h, 0);
    Palette beforePalette = shownPalette;

    stats = {};
    for (std::size_t n = 0; n < original.FrameCount(); ++n) {
        if (auto next = original.Next(); !next)
            return next.Error();
        Picture target(w, h, 0);
        std::copy_n(original.Pixels(), pixels, target.pixels.begin());
        Palette targetPalette = original.CurrentPalette();
        const Picture originalPicture = target;
        const Palette originalPalette = targetPalette;
        if (change && change(n, target, targetPalette)) {
            if (target.pixels != originalPicture.pixels || targetPalette != originalPalette) {
                ++stats.framesChanged;
            }
        }
        const bool inStep = shown.pixels == before.pixels && shownPalette == beforePalette;
        const bool unchanged =
            target.pixels == originalPicture.pixels && targetPalette == originalPalette;

        // The picture and palette as a video part made anew over what is shown.
        auto madePart = [&](std::vector<Part>& parts) {
            const auto rect = ChangedRect(shown, target);
            const bool newPalette = targetPalette != shownPalette;
            if (!rect && !newPalette) {
                return;
            }
            Bytes data;
            if (rect) {
                data = EncodeSmallest(target, *rect, shown, lz).data;
            }
            parts.push_back(VideoPart(rect.value_or(Rect{}), std::move(data),
                                      newPalette ? &targetPalette : nullptr));
            ++stats.videoPartsMade;
            stats.paletteParts += newPalette;
        };
        const bool keepVideo = inStep && unchanged;
        std::vector<Part> parts;
        bool videoPlaced = false;
        for (const Part& p : original.Parts()) {
            if (p.Type() != vmd::kPartVideo) {
                parts.push_back(p);
            } else if (keepVideo) {
                parts.push_back(p);
                ++stats.videoPartsKept;
            } else if (!videoPlaced) {
                // Made where the original's first video part was.
                madePart(parts);
                videoPlaced = true;
            }
        }
        if (!keepVideo && !videoPlaced) {
            madePart(parts);
        }
        builder.AddFrame(std::move(parts));
        shown = std::move(target);
        shownPalette = targetPalette;
        before = originalPicture;
        beforePalette = originalPalette;
        ++stats.frames;
    }

    // The original's header, but for what the new parts decide; its buffer
    // sizes never shrink below the original's.
    const auto u16 = [&](std::size_t at) {
        const auto& hd = original.Header();
        return static_cast<std::uint16_t>(hd[at] | hd[at + 1] << 8);
    };
    const auto u32 = [](const std::uint8_t* at) {
        return static_cast<std::uint32_t>(at[0] | at[1] << 8 | at[2] << 16) |
               static_cast<std::uint32_t>(at[3]) << 24;
    };
    builder.SetPartsPerFrame(
        std::max(u16(vmd::kPartsPerFrame), builder.BuildWithLayout().layout.partsPerFrame));
    Bytes file = builder.Build();
    Bytes header(original.Header().begin(), original.Header().end());
    for (std::size_t keep : {vmd::kFrameCount, vmd::kPartsPerFrame}) {
        header[keep] = file[2 + keep];
        header[keep + 1] = file[2 + keep + 1];
    }
    for (std::size_t keep : {vmd::kFrameDataSize, vmd::kVideoBufferSize, vmd::kFrameTableOffset}) {
        std::uint32_t value = u32(file.data() + 2 + keep);
        if (keep != vmd::kFrameTableOffset)
            value = std::max(value, u32(original.Header().data() + keep));
        for (std::size_t i = 0; i < 4; ++i)
            header[keep + i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::copy(header.begin(), header.end(), file.begin() + 2);
    return file;
}

} // namespace orvane::encoder
