/*
 * Update() keeps each slot's movie and frame counts in a map and redraws the line at most every
 * 100 ms, or at a movie's last frame. Done() drops a slot, and Say() and Print() erase the line,
 * write their text and redraw it. Every public member takes the mutex, and Draw() and Clear() run
 * only under it. drawnWidth_ holds how many characters are on screen, so the next draw or clear
 * can cover them with spaces.
 */
#include "Progress.h"

#include "ShownText.h"
#include "TextOutput.h"

#include <cstdio>
#include <utility>

namespace orvane {

namespace {
constexpr double kRateAfterSeconds = 0.5;
} // namespace

Progress::Progress(bool show, std::FILE* to, Clock clock)
    : show_(show), to_(to), clock_(std::move(clock)) {}

Progress::~Progress() {
    std::lock_guard lock(mutex_);
    Clear();
}

void Progress::Update(int slot, const std::string& movie, std::int32_t done, std::int32_t total) {
    if (!show_)
        return;
    std::lock_guard lock(mutex_);
    const auto now = clock_();
    Entry& e = entries_[slot];
    // A new movie in the slot restarts its clock, so its rate counts only its own frames.
    if (e.movie != movie) {
        e = {movie, 0, total, now};
    }
    e.done = done;
    e.total = total;
    // Updates 30 ms apart draw about every fourth time. The last frame always draws, so the final
    // count is shown.
    if (now - lastDraw_ >= std::chrono::milliseconds(100) || done == total) {
        lastDraw_ = now;
        Draw();
    }
}

void Progress::Done(int slot) {
    if (!show_)
        return;
    std::lock_guard lock(mutex_);
    entries_.erase(slot);
    Draw();
}

void Progress::Say(const std::string& line) {
    std::lock_guard lock(mutex_);
    Clear();
    std::fprintf(to_, "%s\n", ShownText(line).c_str());
    if (show_)
        Draw();
    std::fflush(to_);
}

void Progress::Print(const std::string& text) {
    std::lock_guard lock(mutex_);
    Clear();
    // The text is printed even when the line is not shown.
    TextOutput() << text << std::flush;
    if (show_ && !entries_.empty())
        Draw();
}

void Progress::Clear() {
    if (show_ && drawnWidth_ > 0) {
        // %*s prints drawnWidth_ spaces over the old line, and the carriage returns leave the
        // cursor at its start.
        std::fprintf(to_, "\r%*s\r", static_cast<int>(drawnWidth_), "");
        drawnWidth_ = 0;
    }
}

void Progress::Draw() {
    if (!show_)
        return;
    std::string line;
    const auto now = clock_();
    for (const auto& [slot, e] : entries_) {
        const double seconds = std::chrono::duration<double>(now - e.start).count();
        const int width = 20;
        const int filled =
            e.total > 0 ? static_cast<int>(static_cast<std::int64_t>(e.done) * width / e.total)
                        : width;
        // A rate over the first moments says nothing: it shows after half a second.
        char rate[32] = "";
        if (seconds >= kRateAfterSeconds)
            std::snprintf(rate, sizeof rate, " %.0f fps", e.done / seconds);
        char text[256];
        // %.40s cuts a name to 40 characters, and a movie's part is at most 255 characters.
        std::snprintf(text, sizeof text, "%s%.40s [%s%s] %d/%d%s", line.empty() ? "" : "  ",
                      ShownText(e.movie).c_str(),
                      std::string(static_cast<std::size_t>(filled), '#').c_str(),
                      std::string(static_cast<std::size_t>(width - filled), '.').c_str(), e.done,
                      e.total, rate);
        line += text;
    }
    const std::size_t previous = drawnWidth_;
    std::fprintf(to_, "\r%s", line.c_str());
    // When the new line is shorter, spaces cover the rest of the old one and the line is written
    // again so the cursor ends after it.
    if (line.size() < previous)
        std::fprintf(to_, "%*s\r%s", static_cast<int>(previous - line.size()), "", line.c_str());
    drawnWidth_ = line.size();
    std::fflush(to_);
}

} // namespace orvane
