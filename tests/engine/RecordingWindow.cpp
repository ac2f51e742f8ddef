#include "RecordingWindow.h"

#include <cstring>

namespace orvane::testing {

void RecordingWindow::SetClientSize(int width, int height) {
    log_.Add("size " + std::to_string(width) + "x" + std::to_string(height));
}

void RecordingWindow::ShowSurface(const std::uint8_t* rows, int width, int height, int stride,
                                  const std::uint8_t* colourTable) {
    std::function<void(int)> hook;
    int number = 0;
    {
        std::lock_guard lock(mutex_);
        last_.width = width;
        last_.height = height;
        last_.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        for (int y = 0; y < height; ++y)
            std::memcpy(
                last_.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(width),
                rows + static_cast<std::ptrdiff_t>(y) * stride, static_cast<std::size_t>(width));
        std::memcpy(last_.colours.data(), colourTable, last_.colours.size());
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
