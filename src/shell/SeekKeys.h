// The keys for studying a movie: while paused, Right / Left show the next /
// previous frame (at once, silently); while playing they jump 5 seconds
// forward / back; Home / End go to the first / last frame (paused there if
// paused). Stepping past the last frame does nothing. After a movie's end
// they open it again, paused at the frame they go to.
#pragma once

#include <QObject>

namespace orvane {

class PositionOverlay;

// The frame key `key` goes to from `current`, or -1 when it goes nowhere.
std::int32_t SeekKeyTarget(int key, std::int32_t current, std::int32_t total, bool paused,
                           double fps);

// Watches a window's key presses; a handled key also shows the overlay.
class SeekKeys : public QObject {
    Q_OBJECT
  public:
    SeekKeys(QWidget* window, PositionOverlay* overlay);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    PositionOverlay* overlay_;
};

} // namespace orvane
