// A window that records what the playback thread does to it: "size WxH" (with
// " interlaced" or " double height" after it in those modes), "show". It keeps
// a copy of the last picture shown. A hook can run inside ShowPicture, on the
// playback thread, to act at a known moment.
#pragma once

#include "EventLog.h"

#include "platform/DisplayWindow.h"

#include <array>
#include <functional>
#include <mutex>
#include <vector>

namespace orvane::testing {

struct ShownSurface {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> pixels; // height rows of width, no padding
    std::array<std::uint8_t, 1024> colours{};
    DisplayMode mode = DisplayMode::Normal;
};

class RecordingWindow : public DisplayWindow {
  public:
    explicit RecordingWindow(EventLog& log) : log_(log) {}

    void SetClientSize(int width, int height, DisplayMode mode) override;
    void ShowPicture(const MoviePicture& picture) override;

    ShownSurface LastSurface() const;
    // Runs after each shown surface has been recorded, with its number (1 up).
    void SetShowHook(std::function<void(int)> hook);

  private:
    EventLog& log_;
    mutable std::mutex mutex_;
    ShownSurface last_;
    int shown_ = 0;
    std::function<void(int)> hook_;
};

} // namespace orvane::testing
