/*
 * Builds a drop-in copy of a movie by walking the original once, frame by frame, through
 * OriginalFrames. OriginalFrames opens the file twice: a decoder for pictures, palettes and part
 * positions, and a raw reader for the stored header and payload bytes. MakeDropIn tracks what the
 * player's image and palette hold in the new movie (shown) and in the original (before). For each
 * frame it either copies the original parts as they are, adds one patch part after them, or swaps
 * the video parts for a newly encoded one, whichever costs fewer bytes. The MovieWriter gets parts
 * whose payloads are still in the file, and reads them back through ReadStored only when it
 * writes.
 */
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

// Any exception from either reader becomes a Failure naming the path. header_ takes the stored
// bytes from offset 2 rather than the decoder's adjusted copy.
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
    return movie_->Picture().pixels.data();
}

// The decoder keeps four bytes per entry, and only the first three are copied. For example, entry
// 5 takes Entries[20..22] into p[15..17].
Palette OriginalFrames::CurrentPalette() const {
    Palette p{};
    for (std::size_t i = 0; i < 256; ++i) {
        for (std::size_t c = 0; c < 3; ++c) {
            p[3 * i + c] = movie_->Picture().palette.Entries[4 * i + c];
        }
    }
    return p;
}

Result<> OriginalFrames::Next() {
    const std::string& path = movie_->Path();
    if (next_ >= FrameCount())
        return Failure(path + ": no frame after the last");
    // next_ advances before decoding, so a frame that fails is not tried again by the next call.
    const std::size_t frame = next_++;
    parts_.clear();
    try {
        movie_->DecodeFrame(static_cast<std::int32_t>(frame));
        // end starts at the frame's position, so a frame with no parts must leave the decoder
        // where the frame begins.
        std::uint64_t end = movie_->FramePosition(frame);
        for (const StoredPart& p : movie_->StoredParts(frame)) {
            // Copied as stored: the entry keeps its own Size.
            Part part{p.entry, {}, false, {}};
            // Stay-in-place parts are not bounds-checked. The check tests offset against size
            // minus p.size only after size fits, so the sum cannot overflow. For example, with a
            // 1000-byte file, a 300-byte part at offset 800 fails because 800 > 700.
            if (p.entry[vmd::kPartType] != vmd::kPartStayInPlace &&
                (p.size > raw_->Size() || p.offset > raw_->Size() - p.size)) {
                return Failure(path + ": frame " + std::to_string(frame) +
                               " has a part past the end of the file");
            }
            // A zero-size part gets no stored payload, so nothing is read back for it.
            if (p.size > 0)
                part.stored = StoredPayload{p.offset, p.size};
            end = p.offset + p.size;
            parts_.push_back(std::move(part));
        }
        // The decoder walks the sound by the slices it reads, not by Size: the
        // two must agree, or the copy would not play as the original does.
        if (movie_->FilePosition() != end || !movie_->DecodeIssue().empty()) {
            return Failure(path + ": frame " + std::to_string(frame) +
                           "'s parts are not what their sizes say; it cannot be copied exactly");
        }
    } catch (const std::exception& e) {
        return Failure(path + ": " + e.what());
    }
    return {};
}

Result<> OriginalFrames::ReadStored(const StoredPayload& stored, Bytes& into) const {
    try {
        into.resize(stored.size);
        raw_->Seek(stored.offset);
        raw_->ReadAll(into.data(), stored.size);
    } catch (const std::exception& e) {
        return Failure(movie_->Path() + ": " + e.what());
    }
    return {};
}

namespace {

// An absent side is ignored, and if both are absent the result is empty. For example, {0,0,10,10}
// and {5,5,20,8} give {0,0,20,10}.
std::optional<Rect> Union(const std::optional<Rect>& a, const std::optional<Rect>& b) {
    if (!a || !b)
        return a ? a : b;
    return Rect{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
}

// Only video payloads are counted, since the other parts are copied in every choice and cost the
// same either way.
std::size_t VideoBytes(const std::vector<Part>& parts) {
    std::size_t bytes = 0;
    for (const Part& p : parts)
        bytes += p.Type() == vmd::kPartVideo ? p.PayloadSize() : 0;
    return bytes;
}

} // namespace

Result<std::uint64_t> MakeDropIn(OriginalFrames& original, const ChangeFrame& change,
                                 DropInStats& stats, const MovieWriter::ByteSink& write,
                                 const DropInSettings& settings) {
    const int w = original.Width(), h = original.Height();
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    MovieWriter writer;
    // The payload reader holds original by reference, and WriteTo below calls it while original is
    // still alive.
    writer.KeepHeader(original.Header())
        .SetSizeLimit(settings.sizeLimit)
        .SetPartsPerFrame(LoadU16(original.Header().data() + vmd::kPartsPerFrame))
        .SetPayloadReader([&original](const StoredPayload& stored, Bytes& into) {
            return original.ReadStored(stored, into);
        });

    // What the player's image and palette hold after the frames so far, in the
    // new movie (shown) and in the original (before).
    Picture shown(w, h, 0);
    Palette shownPalette{};
    // Both palettes start from the header's 768 palette bytes, which is what the player holds
    // before frame 0.
    std::copy_n(original.Header().begin() + vmd::kPaletteData, 768, shownPalette.begin());
    Picture before(w, h, 0);
    Palette beforePalette = shownPalette;
    Picture originalPicture(w, h, 0);

    stats = {};
    const std::size_t frames = original.FrameCount();
    // Counts up from the header's parts per frame. More parts than this in any frame adds entries
    // to every frame, which the cost lambda charges for.
    std::size_t mostParts = LoadU16(original.Header().data() + vmd::kPartsPerFrame);
    for (std::size_t n = 0; n < frames; ++n) {
        if (auto next = original.Next(); !next)
            return next.Error();
        std::copy_n(original.Pixels(), pixels, originalPicture.pixels.begin());
        const Palette originalPalette = original.CurrentPalette();
        Picture target = originalPicture;
        Palette targetPalette = originalPalette;
        // The callback's result is ignored, and unchanged comes from comparing pixels and palette.
        if (change)
            change(n, target, targetPalette);
        const bool unchanged =
            target.pixels == originalPicture.pixels && targetPalette == originalPalette;
        stats.framesChanged += !unchanged;
        // apart is where the new movie's image already differs from the original's because of
        // earlier frames.
        const auto apart = ChangedRect(before, shown); // left by the frames before
        const bool paletteApart = shownPalette != beforePalette;
        std::vector<Part> parts = original.Parts();
        std::size_t keptVideoParts = 0;
        for (const Part& p : parts)
            keptVideoParts += p.Type() == vmd::kPartVideo;
        if (!unchanged || apart || paletteApart) {
            // Bytes a frame's parts cost: their video payloads, and the part
            // entries every frame gets when a frame has more parts than any before.
            const auto cost = [&](const std::vector<Part>& ps, std::size_t patchBytes = 0) {
                const std::size_t count = ps.size() + (patchBytes > 0 ? 1 : 0);
                const std::size_t more = count > mostParts ? count - mostParts : 0;
                // For example, with 100 frames, mostParts 2 and three parts, more is 1, so 100
                // extra part entries are charged.
                return VideoBytes(ps) + patchBytes + more * vmd::kPartEntrySize * frames;
            };
            // Made: the picture coded over the image shown, in place of the
            // original's video parts (where its first one was).
            std::vector<Part> made;
            const auto rect = ChangedRect(shown, target);
            const bool newPalette = targetPalette != shownPalette;
            const auto makePart = [&] {
                if (!rect && !newPalette)
                    return;
                Bytes data;
                if (rect)
                    data = EncodeSmallest(target, *rect, shown, settings.lz).data;
                made.push_back(VideoPart(rect.value_or(Rect{}), std::move(data),
                                         newPalette ? &targetPalette : nullptr));
            };
            bool placed = false;
            for (const Part& p : original.Parts()) {
                if (p.Type() != vmd::kPartVideo) {
                    made.push_back(p);
                } else if (!placed) {
                    makePart();
                    placed = true;
                }
            }
            if (!placed)
                makePart();
            const std::size_t madeCost = cost(made);
            // Kept: the original's parts, then a part over what differs from
            // what they leave. They leave the original's picture wherever the
            // image before was the original's; elsewhere nothing is known, so
            // the part codes every pixel there (its reference never matches).
            std::optional<Part> patch;
            // cost(parts, 1) is the least that keeping plus a patch can cost, so the patch is
            // encoded only when it might win.
            if (cost(parts, 1) < madeCost) {
                const auto patchRect = Union(apart, ChangedRect(originalPicture, target));
                const bool patchPalette = paletteApart || targetPalette != originalPalette;
                Bytes data;
                if (patchRect) {
                    Picture reference = originalPicture;
                    // Where the new image left by earlier frames differs from the original's, the
                    // reference is set to the complement of the target. That pixel can then never
                    // match, and the encoder must code it. When apart is empty the loop does
                    // nothing.
                    for (std::size_t i = 0; apart && i < pixels; ++i) {
                        if (shown.pixels[i] != before.pixels[i])
                            reference.pixels[i] = static_cast<std::uint8_t>(~target.pixels[i]);
                    }
                    data = EncodeSmallest(target, *patchRect, reference, settings.lz).data;
                }
                patch = VideoPart(patchRect.value_or(Rect{}), std::move(data),
                                  patchPalette ? &targetPalette : nullptr);
            }
            // The max with 1 makes a palette-only patch with an empty payload still count its
            // extra part entry. On a tie the original parts are kept.
            if (patch && cost(parts, std::max<std::size_t>(patch->payload.size(), 1)) <= madeCost) {
                parts.push_back(std::move(*patch));
                stats.videoPartsKept += keptVideoParts;
                ++stats.videoPartsMade;
            } else {
                // The original's non-video parts number Parts().size() minus keptVideoParts and
                // also sit in made. For example, with 3 parts of which 2 are video, made holds 1
                // copied part plus 1 new part, giving 2 + 2 - 3 = 1.
                stats.videoPartsMade += made.size() + keptVideoParts - original.Parts().size();
                parts = std::move(made);
            }
        } else {
            stats.videoPartsKept += keptVideoParts;
        }
        mostParts = std::max(mostParts, parts.size());
        for (const Part& p : parts) {
            // Only newly made video parts (not stored ones) with the palette flag are counted.
            stats.paletteParts += !p.stored && p.Type() == vmd::kPartVideo &&
                                  (p.entry[vmd::kPartFlags] & vmd::kPartFlagPalette) != 0;
        }
        writer.AddFrame(std::move(parts));
        // Checked after each frame, so a movie that is too large fails at the frame that passes
        // the limit, before anything is written.
        if (writer.PastLimit())
            return Failure(settings.outputName + ": " + writer.Fits().Error().Message());
        // Swapping avoids copies. The pictures swapped out are overwritten next frame, because
        // target is rebuilt from originalPicture and originalPicture is refilled by copy_n.
        std::swap(shown, target);
        shownPalette = targetPalette;
        std::swap(before, originalPicture);
        beforePalette = originalPalette;
        ++stats.frames;
    }
    // Fits is checked again over the whole movie, after the per-frame limit check.
    if (auto fits = writer.Fits(); !fits)
        return Failure(settings.outputName + ": " + fits.Error().Message());
    if (auto written = writer.WriteTo(write); !written)
        return written.Error();
    // The size returned is the writer's total, after every byte has gone to write.
    return writer.FileSize();
}

} // namespace orvane::encoder
