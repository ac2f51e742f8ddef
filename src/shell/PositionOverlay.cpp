/*
 * Draws a see-through strip with a position bar and frame and time text under or over the display
 * widget's picture, and a short note box at the picture's top-left corner. Three timers drive it.
 * hide_ bounds how long the strip shows after a Poke, and note_ bounds how long the note shows.
 * watch_ polls every 50 ms to catch pauses and resumes and to repaint while the strip shows. The
 * position comes from Current, which reads the player while playback runs and asks the controller
 * otherwise. Clicks map an x on the strip to a frame through FrameAtX and go through GoTo, which
 * prefers the installed callback over a direct seek.
 */
#include "PositionOverlay.h"

#include "DisplayWidget.h"
#include "container/MovieTiming.h"
#include "engine/Player.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr int kWatchMs = 50;
constexpr int kBarHeight = 3;
constexpr int kMargin = 4;

} // namespace

QString ClockText(double seconds) {
    // Negative times count as 0. The 1e-6 keeps a product such as 0.6 * 10, which comes out just
    // under 6, from flooring to 5. For example, 75.35 s gives 753 tenths and "1:15.3". Minutes are
    // not wrapped into hours.
    const auto tenths = static_cast<long long>(std::floor(std::max(seconds, 0.0) * 10.0 + 1e-6));
    return QString("%1:%2.%3")
        .arg(tenths / 600)
        .arg((tenths / 10) % 60, 2, 10, QChar('0'))
        .arg(tenths % 10);
}

QString PositionText(const PlayPosition& p) {
    // A movie without a usable rate is timed at 10 fps. At 15 fps, frame 10 of 135 gives 0.666 s,
    // shown as "0:00.6", against 9.0 s, shown as "0:09.0".
    const double fps = p.fps > 0 ? p.fps : 10.0;
    return QString("frame %1 / %2 \u00b7 %3 / %4")
        .arg(p.frame)
        .arg(p.total)
        .arg(ClockText(p.frame / fps))
        .arg(ClockText(p.total / fps));
}

PositionOverlay::PositionOverlay(DisplayWidget* display, Player& player,
                                 const MovieController& controller)
    : QWidget(display), display_(display), player_(player), controller_(controller) {
    // Nothing is painted behind the overlay, so the picture shows wherever it draws nothing. Mouse
    // tracking lets plain moves reach mouseMoveEvent and show the strip.
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setGeometry(display->rect());
    // The filter makes the overlay follow the display's resizes, and the picture-moved signal
    // repaints it, because the strip follows PictureRect.
    display->installEventFilter(this);
    connect(display, &DisplayWidget::PictureMoved, this, [this] { update(); });
    hide_.setSingleShot(true);
    // A timeout only repaints. paintEvent checks isActive, so an expired timer makes the strip or
    // the note vanish on that repaint.
    connect(&hide_, &QTimer::timeout, this, [this] { update(); });
    note_.setSingleShot(true);
    connect(&note_, &QTimer::timeout, this, [this] { update(); });
    connect(&watch_, &QTimer::timeout, this, [this] { Watch(); });
    watch_.start(kWatchMs);
}

void PositionOverlay::SetGoTo(std::function<void(std::int32_t)> goTo) {
    goTo_ = std::move(goTo);
}

void PositionOverlay::GoTo(std::int32_t frame) {
    // The poke afterwards shows the strip at the new position, whichever way the seek went.
    if (goTo_)
        goTo_(frame);
    else
        player_.RequestSeek(frame);
    Poke();
}

void PositionOverlay::Poke() {
    hide_.start(kShowMs);
    update();
}

bool PositionOverlay::Showing() const {
    // The strip shows only while both hold: the two seconds have not run out, and some position is
    // known.
    return hide_.isActive() && Current().has_value();
}

void PositionOverlay::ShowNote(const QString& text) {
    noteText_ = text;
    note_.start(kNoteMs);
    update();
}

QString PositionOverlay::Note() const {
    return note_.isActive() ? noteText_ : QString();
}

QFont PositionOverlay::TextFont() const {
    QFont f = font();
    f.setPixelSize(kFontPixels);
    return f;
}

QRect PositionOverlay::StripRect() const {
    // An empty picture falls back to the whole widget. For a widget 420 high with the picture's
    // last row at 399, below is 20, which is at least 18, so the strip starts at 400. For a widget
    // 410 high, below is 10, so the strip moves up to 382, over the picture.
    QRect picture = display_->PictureRect();
    if (picture.isEmpty())
        picture = rect();
    picture &= rect();
    // Under the picture when there is room, else over its bottom.
    const int below = height() - picture.bottom() - 1;
    const int top = below >= kStripHeight
                        ? picture.bottom() + 1
                        : std::max(picture.top(), picture.bottom() + 1 - kStripHeight);
    // The height is cut so the strip never runs past the widget's bottom.
    return {picture.left(), top, picture.width(), std::min(kStripHeight, height() - top)};
}

QRect PositionOverlay::BarRect() const {
    const QRect strip = StripRect();
    return {strip.left(), strip.top(), strip.width(), kBarHeight};
}

QString PositionOverlay::FittingText(const PlayPosition& p, int width) const {
    const QFontMetrics metrics(TextFont());
    const double fps = p.fps > 0 ? p.fps : 10.0;
    // The longest that fits: all, then the frame and time, then the frame alone.
    for (const QString& text :
         {PositionText(p),
          QString("%1 / %2 \u00b7 %3").arg(p.frame).arg(p.total).arg(ClockText(p.frame / fps)),
          QString("%1 / %2").arg(p.frame).arg(p.total)}) {
        // Both side margins count. When not even the frame and total fit, the bare frame number is
        // returned anyway.
        if (metrics.horizontalAdvance(text) + 2 * kMargin <= width)
            return text;
    }
    return QString::number(p.frame);
}

std::int32_t PositionOverlay::FrameAtX(int x, std::int32_t total) const {
    const QRect bar = BarRect();
    // A one-frame movie or a bar one pixel wide always gives frame 0, which also avoids dividing
    // by zero below.
    if (total <= 1 || bar.width() <= 1)
        return 0;
    // The bar's first pixel is frame 0 and its last pixel is the last frame; x outside the bar
    // clamps to those ends. With a bar 101 wide at left 0 and 135 frames, x = 50 gives 0.5 * 134 =
    // frame 67.
    const double at = std::clamp(static_cast<double>(x - bar.left()) / (bar.width() - 1), 0.0, 1.0);
    return static_cast<std::int32_t>(std::lround(at * (total - 1)));
}

std::optional<PlayPosition> PositionOverlay::Current() const {
    const auto movie = player_.CurrentMovie();
    // While playback runs but no frame has been shown yet (frame < 0), there is no position. When
    // nothing plays, the controller's AfterEnd is returned as it is.
    const std::int32_t frame = player_.ShownFrame.load();
    if (movie && player_.Playing.load() && frame >= 0)
        return PlayPosition{frame, movie->GetFrameCount(),
                            MovieFrameRate(movie->Facts()).PerSecond()};
    if (!player_.Playing.load())
        return controller_.AfterEnd();
    return std::nullopt;
}

void PositionOverlay::Watch() {
    // A pause or a resume, from the menu or a key, shows where the movie stands.
    const bool paused = player_.Paused.load() && player_.Playing.load();
    if (paused != wasPaused_) {
        wasPaused_ = paused;
        Poke();
    }
    if (hide_.isActive())
        update(); // the position moves on while it shows
}

bool PositionOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == display_ && event->type() == QEvent::Resize)
        setGeometry(display_->rect());
    // The base result is returned, so the resize still reaches the display widget.
    return QWidget::eventFilter(watched, event);
}

void PositionOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(TextFont());
    const QFontMetrics metrics(painter.font());
    // The note is drawn independently of the strip, inset by the margin and cut to the picture.
    if (note_.isActive() && !noteText_.isEmpty()) {
        const QRect picture = display_->PictureRect().isEmpty() ? rect() : display_->PictureRect();
        QRect box(picture.topLeft() + QPoint(kMargin, kMargin),
                  QSize(metrics.horizontalAdvance(noteText_) + 2 * kMargin, metrics.height() + 2));
        box &= picture;
        painter.fillRect(box, QColor(0, 0, 0, 160));
        painter.setPen(Qt::white);
        painter.drawText(box, Qt::AlignCenter, noteText_);
    }
    if (!Showing())
        return;
    // Showing has just found a position, so the value is present.
    const PlayPosition p = *Current();
    const QRect strip = StripRect();
    const QRect bar = BarRect();
    painter.fillRect(strip, QColor(0, 0, 0, 160));
    painter.fillRect(bar, QColor(90, 90, 90));
    auto xOf = [&](std::int32_t frame) {
        // Frame 0 lands on the bar's left pixel and the last frame on its right; a one-frame movie
        // sits at the right end. With 135 frames and a bar 101 wide, frame 67 lands at x 50.
        const double at = p.total > 1 ? static_cast<double>(frame) / (p.total - 1) : 1.0;
        return bar.left() + static_cast<int>(std::lround(at * (bar.width() - 1)));
    };
    // The fill reaches up to and including the current frame's pixel.
    painter.fillRect(QRect(bar.left(), bar.top(), xOf(p.frame) - bar.left() + 1, bar.height()),
                     QColor(230, 200, 60));
    // A loop start alone (to < 0) is marked one pixel wide. Each set end also gets a 1-pixel line
    // through the whole strip.
    if (const LoopRange loop = controller_.Loop(); loop.from >= 0) {
        const int a = xOf(loop.from);
        const int b = loop.to >= 0 ? xOf(loop.to) : a;
        painter.fillRect(QRect(a, bar.top(), b - a + 1, bar.height()), QColor(80, 170, 255, 200));
        painter.fillRect(QRect(a, strip.top(), 1, strip.height()), QColor(80, 170, 255));
        if (loop.to >= 0)
            painter.fillRect(QRect(b, strip.top(), 1, strip.height()), QColor(80, 170, 255));
    }
    painter.setPen(Qt::white);
    // The text sits below the bar. FittingText takes the strip's full width because it subtracts
    // the margins itself.
    const QRect textArea = strip.adjusted(kMargin, bar.height(), -kMargin, 0);
    painter.drawText(textArea, Qt::AlignLeft | Qt::AlignVCenter, FittingText(p, strip.width()));
}

void PositionOverlay::mouseMoveEvent(QMouseEvent* event) {
    Poke();
    // The move is passed on so the display widget gets it too.
    event->ignore();
}

void PositionOverlay::mousePressEvent(QMouseEvent* event) {
    const auto p = Current();
    const QPoint at = event->position().toPoint();
    // Other buttons, no known position, or a press outside the strip go on to the display widget.
    // Anywhere in the strip, only x counts.
    if (event->button() != Qt::LeftButton || !p || !StripRect().contains(at)) {
        event->ignore();
        return;
    }
    GoTo(FrameAtX(at.x(), p->total));
}

} // namespace orvane
