/*
 * Logs each size change and each shown picture, and keeps a mutex-guarded copy of the last picture
 * with a running count. The hook is copied under the lock and called after it is released.
 */
#include "RecordingWindow.h"

#include <cstring>

namespace orvane::testing {

void RecordingWindow::SetClientSize(int width, int height, DisplayMode mode) {
    // For example, (320, 200, Interlaced) logs "size 320x200 interlaced".
    const char* modeName = mode == DisplayMode::Interlaced     ? " interlaced"
                           : mode == DisplayMode::DoubleHeight ? " double height"
                                                               : "";
    log_.Add("size " + std::to_string(width) + "x" + std::to_string(height) + modeName);
}

void RecordingWindow::ShowPicture(const MoviePicture& picture) {
    std::function<void(int)> hook;
    int number = 0;
    {
        std::lock_guard lock(mutex_);
        last_.width = picture.width;
        last_.height = picture.height;
        // Copies exactly width×height bytes, taking the rows as unpadded.
        last_.pixels.assign(picture.pixels,
                            picture.pixels + static_cast<std::size_t>(picture.width) *
                                                 static_cast<std::size_t>(picture.height));
        // Always copies all 1024 bytes of the colour table.
        std::memcpy(last_.colours.data(), picture.colourTable, last_.colours.size());
        last_.mode = picture.mode;
        number = ++shown_;
        hook = hook_;
    }
    log_.Add("show");
    if (hook)
        hook(number);
}

ShownSurface RecordingWindow::LastSurface() const {
    std::lock_guard lock(mutex_);
    return last_;
}

void RecordingWindow::SetShowHook(std::function<void(int)> hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
}

} // namespace orvane::testing
