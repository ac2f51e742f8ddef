// Where you are in the movie: a thin bar with the position and
// "frame N / total · m:ss.t / m:ss.t", drawn over the bottom of the picture.
// It shows for two seconds after any step, seek, pause or resume, and after
// the mouse last moved over the picture; otherwise it draws nothing, so the
// picture is exactly the movie's surface. A click on the bar goes there.
//
// The overlay is a transparent child covering the display widget; mouse
// events it has no use for go on to the display widget. Window's thread only.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <optional>

namespace orvane {

class DisplayWidget;
class Player;

// What the overlay shows: frame `frame` (from 0) of `total`, at `fps`.
struct PlayPosition {
    std::int32_t frame = 0;
    std::int32_t total = 0;
    double fps = 10.0;
};

// "frame 10 / 135 · 0:00.6 / 0:09.0"
QString PositionText(const PlayPosition& position);
// "m:ss.t" for a time in seconds.
QString ClockText(double seconds);

class PositionOverlay : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kShowMs = 2000;

    PositionOverlay(DisplayWidget* display, Player& player);

    // Shows the overlay for kShowMs from now.
    void Poke();
    bool Showing() const;
    // The bar's rectangle in this widget's coordinates; a click from its top
    // edge down to the picture's bottom goes to the frame under it.
    QRect BarRect() const;
    // The frame a click at x on the bar goes to.
    std::int32_t FrameAtX(int x, std::int32_t total) const;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    // How much the picture is enlarged on screen (1 at normal size).
    double Scale() const;
    std::optional<PlayPosition> Current() const;
    void Watch();

    DisplayWidget* display_;
    Player& player_;
    QTimer hide_;  // ends a Poke's two seconds
    QTimer watch_; // notices pauses and resumes, whoever makes them
    bool wasPaused_ = false;
};

} // namespace orvane
