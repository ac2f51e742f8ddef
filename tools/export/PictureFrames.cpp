#include "PictureFrames.h"

#include "container/MovieTiming.h"
#include "container/TVMD.h"
#include "picture/PixelScale.h"

#include <algorithm>

namespace orvane {

Result<> PictureFrames::BurnSubtitles(const std::string& subtitlesPath,
                                      const std::string& moviePath, std::int32_t last) {
    auto loaded = subtitles::SubtitleTrack::Load(subtitlesPath);
    if (!loaded)
        return loaded.Error();
    // Bounded before any frame is laid out: the text is drawn at the size
    // the pictures are written at.
    if (auto within = (*loaded)->CheckLimits(size_.width, size_.height); !within)
        return within;
    track_ = std::move(*loaded);
    TVMD scan(moviePath);
    if (!scan.LoadHeader())
        return Failure(scan.LoadError());
    // The text is laid out for the picture as large as it is written; the
    // entries a frame uses are the same at any scale.
    burner_ = std::make_unique<subtitles::CueBurner>(*track_, size_.width, size_.height,
                                                     MovieFrameRate(scan.Facts()));
    for (std::int32_t n = 0; n <= last; ++n) {
        scan.DecodeFrame(n);
        burner_->Scan(static_cast<std::size_t>(n), scan.Picture().pixels);
    }
    return {};
}

Result<> PictureFrames::Burnt() const {
    if (burner_)
        return burner_->Burnt();
    return {};
}

const std::uint8_t* PictureFrames::Frame(const TVMD& movie, std::int32_t n,
                                         DisplayPalette& palette) {
    const std::uint8_t* frame = movie.Picture().pixels.data();
    if (!size_.Scaled() && !burner_) {
        palette = DisplayColours(movie);
        return frame;
    }
    pixels_.resize(static_cast<std::size_t>(size_.width) * static_cast<std::size_t>(size_.height));
    if (size_.Scaled()) {
        ScaleIndices(frame, movie.Facts().MovieWidth, movie.Facts().MovieHeight, size_.zoom,
                     size_.tallPixels, pixels_.data());
    } else {
        std::copy_n(frame, pixels_.size(), pixels_.begin());
    }
    subtitles::Palette6 stored{};
    for (std::size_t i = 0; i < 256; ++i) {
        std::copy_n(movie.Picture().palette.Entries.begin() + static_cast<std::ptrdiff_t>(4 * i), 3,
                    stored.begin() + static_cast<std::ptrdiff_t>(3 * i));
    }
    if (!burner_ || !burner_->Burn(static_cast<std::size_t>(n), pixels_, stored)) {
        palette = DisplayColours(movie);
        return pixels_.data();
    }
    for (std::size_t i = 0; i < stored.size(); ++i)
        palette[i] = ShownComponent(stored[i]);
    return pixels_.data();
}

} // namespace orvane
