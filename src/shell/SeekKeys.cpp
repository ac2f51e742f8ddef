/*
 * Turns Right, Left, Home and End presses on a window into frame targets and seeks through the
 * position overlay. SeekKeyTarget is the pure rule. The event filter gives it the current frame,
 * the total, the rate and whether to step single frames, then calls the overlay's GoTo and shows
 * the strip.
 */
#include "SeekKeys.h"

#include "PositionOverlay.h"
#include "engine/Playback.h"
#include "engine/Seeking.h"

#include <QKeyEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {
constexpr double kJumpSeconds = 5.0;
}

std::int32_t SeekKeyTarget(int key, std::int32_t current, std::int32_t total, bool paused,
                           double fps) {
    if (total <= 0 || current < 0)
        return -1;
    const std::int32_t last = total - 1;
    // The jump is 5 s of frames, rounded, and at least 1: 75 frames at 15 fps, and 1 when fps is
    // 0.
    const std::int32_t jump =
        std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(kJumpSeconds * fps)));
    switch (key) {
    case Qt::Key_Right:
        if (current >= last)
            return -1; // past the last frame: nothing
        // For example, paused at 10 goes to 11. Playing at 100 of 135 frames (last 134) goes to
        // min(175, 134) = 134.
        return paused ? current + 1 : std::min(current + jump, last);
    case Qt::Key_Left:
        if (current <= 0)
            return -1;
        return paused ? current - 1 : std::max(current - jump, 0);
    case Qt::Key_Home:
        return 0;
    case Qt::Key_End:
        return last;
    default:
        return -1;
    }
}

SeekKeys::SeekKeys(QWidget* window, PositionOverlay* overlay) : QObject(window), overlay_(overlay) {
    window->installEventFilter(this);
}

bool SeekKeys::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Other keys are not consumed and reach the window.
    if (key != Qt::Key_Right && key != Qt::Key_Left && key != Qt::Key_Home && key != Qt::Key_End)
        return false;
    // While a movie plays or is paused, or after its end (where it steps as
    // if paused, and the movie opens again at the frame asked for).
    const auto position = overlay_->Current();
    if (!position)
        return false;
    const bool running = CurrentMovie() && Playing.load();
    // While running, the frame comes from SeekTargetOrShownFrame; otherwise the overlay's position
    // is used, the one after the end.
    const std::int32_t current = running ? SeekTargetOrShownFrame() : position->frame;
    const std::int32_t target =
        SeekKeyTarget(key, current, position->total, !running || Paused.load(), position->fps);
    if (target >= 0)
        overlay_->GoTo(target);
    // Every handled key is consumed and shows the strip, even when the target is -1, as with Right
    // on the last frame.
    overlay_->Poke();
    return true;
}

} // namespace orvane
