/*
 * Burns subtitle cues into a movie's frames. Open loads the track and decodes every frame up to
 * `last` with a second TVMD of the same file, so the burner has scanned them. Frame then returns
 * each frame with its cues drawn and the palette to show it with, and needs a successful Open
 * first.
 */
#include "BurnedFrames.h"

#include "container/MovieTiming.h"
#include "container/TVMD.h"

#include <algorithm>

namespace orvane {

std::string BurnedFrames::Open(const std::string& subtitlesPath, const std::string& moviePath,
                               std::int32_t last) {
    auto loaded = subtitles::SubtitleTrack::Load(subtitlesPath);
    // Open returns an error string, and an empty string means success.
    if (!loaded.track) {
        return loaded.error;
    }
    track_ = std::move(loaded.track);
    TVMD scan(moviePath);
    if (!scan.LoadHeader()) {
        return scan.LoadError();
    }
    burner_ = std::make_unique<subtitles::CueBurner>(
        *track_, scan.Facts().MovieWidth, scan.Facts().MovieHeight, MovieFrameRate(scan.Facts()));
    // Frames 0 to `last` are decoded in order, and each is handed to Scan before any Burn call.
    for (std::int32_t n = 0; n <= last; ++n) {
        scan.DecodeFrame(n);
        burner_->Scan(static_cast<std::size_t>(n), scan.FrameBuffer.span());
    }
    return {};
}

const std::uint8_t* BurnedFrames::Frame(const TVMD& movie, std::int32_t n,
                                        DisplayPalette& palette) {
    // The frame is copied, because Burn draws into `pixels_` and the movie's own buffer stays as
    // decoded.
    pixels_.assign(movie.FrameBuffer.data(), movie.FrameBuffer.data() + movie.FrameBuffer.size());
    subtitles::Palette6 stored{};
    for (std::size_t i = 0; i < 256; ++i) {
        // Each of the 256 palette entries takes four bytes in Entries; its first three are packed
        // into `stored`, three per entry.
        std::copy_n(movie.Palette->Entries.begin() + static_cast<std::ptrdiff_t>(4 * i), 3,
                    stored.begin() + static_cast<std::ptrdiff_t>(3 * i));
    }
    // When Burn returns false, the movie's own frame and display colours are used unchanged.
    if (!burner_->Burn(static_cast<std::size_t>(n), pixels_, stored)) {
        palette = DisplayColours(movie);
        return movie.FrameBuffer.data();
    }
    // Otherwise the palette in `stored`, possibly changed by Burn, is converted with
    // ShownComponent. The returned pointer is valid until the next Frame call refills `pixels_`.
    for (std::size_t i = 0; i < stored.size(); ++i) {
        palette[i] = ShownComponent(stored[i]);
    }
    return pixels_.data();
}

} // namespace orvane
