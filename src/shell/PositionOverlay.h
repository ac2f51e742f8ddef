// Where you are in the movie: a strip with a position bar and
// "frame N / total · m:ss.t / m:ss.t" (shorter on a narrow picture), drawn
// at the screen's resolution at one size whatever the zoom. It lies under the
// picture when the window or the screen has room there, so that it covers
// none of the picture's bottom band where captions are burnt in; over the
// picture's bottom otherwise. It shows for two seconds after any step, seek,
// pause or resume, and after the mouse last moved over the picture;
// otherwise it draws nothing, so the picture is exactly the movie's surface.
// A click on the bar goes there. The ends of an A-B loop are marked on it.
//
// Short notes (the volume, a zoom) show at the picture's top-left corner for
// a second.
//
// The overlay is a transparent child covering the display widget; mouse
// events it has no use for go on to the display widget. Window's thread only.
#pragma once

#include "MovieController.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

namespace orvane {

class DisplayWidget;
class Player;

// "frame 10 / 135 · 0:00.6 / 0:09.0"
QString PositionText(const PlayPosition& position);
// "m:ss.t" for a time in seconds.
QString ClockText(double seconds);

class PositionOverlay : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kShowMs = 2000;
    static constexpr int kNoteMs = 1000;
    // The strip's height and its text's size, in the window's pixels.
    static constexpr int kStripHeight = 18;
    static constexpr int kFontPixels = 12;

    // The controller says where the movie stands when no playback runs
    // (after its end) and where the A-B loop is.
    PositionOverlay(DisplayWidget* display, Player& player, const MovieController& controller);

    // What a click or a key asks for; without it, a click seeks in the
    // running playback.
    void SetGoTo(std::function<void(std::int32_t)> goTo);
    void GoTo(std::int32_t frame);

    // Shows the overlay for kShowMs from now.
    void Poke();
    bool Showing() const;
    // Shows `text` on the picture for kNoteMs.
    void ShowNote(const QString& text);
    QString Note() const;
    // The strip and its bar in this widget's coordinates; a click from the
    // strip's top down to its bottom goes to the frame under it.
    QRect StripRect() const;
    QRect BarRect() const;
    // The text the strip shows for `position` in `width` pixels.
    QString FittingText(const PlayPosition& position, int width) const;
    // The frame a click at x on the bar goes to.
    std::int32_t FrameAtX(int x, std::int32_t total) const;
    std::optional<PlayPosition> Current() const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void Watch();
    QFont TextFont() const;

    DisplayWidget* display_;
    Player& player_;
    const MovieController& controller_;
    QTimer hide_;  // ends a Poke's two seconds
    QTimer note_;  // ends a note's second
    QTimer watch_; // notices pauses and resumes, whoever makes them
    QString noteText_;
    bool wasPaused_ = false;
    std::function<void(std::int32_t)> goTo_;
};

} // namespace orvane
