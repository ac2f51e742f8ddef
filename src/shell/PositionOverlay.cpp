#include "PositionOverlay.h"

#include "DisplayWidget.h"
#include "container/MovieTiming.h"
#include "engine/Playback.h"
#include "engine/Seeking.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

constexpr int kWatchMs = 50;
// Sizes at normal size; they grow with the picture.
constexpr int kBarHeight = 3;
constexpr int kStripHeight = 16;
constexpr int kFontPixels = 10;

} // namespace

QString ClockText(double seconds) {
    const auto tenths = static_cast<long long>(std::floor(std::max(seconds, 0.0) * 10.0 + 1e-6));
    return QString("%1:%2.%3")
        .arg(tenths / 600)
        .arg((tenths / 10) % 60, 2, 10, QChar('0'))
        .arg(tenths % 10);
}

QString PositionText(const PlayPosition& p) {
    const double fps = p.fps > 0 ? p.fps : 10.0;
    return QString("frame %1 / %2 \u00b7 %3 / %4")
        .arg(p.frame)
        .arg(p.total)
        .arg(ClockText(p.frame / fps))
        .arg(ClockText(p.total / fps));
}

PositionOverlay::PositionOverlay(DisplayWidget* display) : QWidget(display), display_(display) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setMouseTracking(true);
    setGeometry(display->rect());
    display->installEventFilter(this);
    // Zoomed or full screen, the bar lies over the picture, not the black around it.
    connect(display, &DisplayWidget::PictureMoved, this,
            [this](QRect picture) { setGeometry(picture.isEmpty() ? display_->rect() : picture); });
    hide_.setSingleShot(true);
    connect(&hide_, &QTimer::timeout, this, [this] { update(); });
    connect(&watch_, &QTimer::timeout, this, [this] { Watch(); });
    watch_.start(kWatchMs);
}

void PositionOverlay::Poke() {
    hide_.start(kShowMs);
    update();
}

bool PositionOverlay::Showing() const {
    return hide_.isActive() && Current().has_value();
}

double PositionOverlay::Scale() const {
    const QImage& shown = display_->Shown();
    if (shown.isNull() || shown.width() <= 0)
        return 1.0;
    return std::max(1.0, static_cast<double>(width()) / shown.width());
}

QRect PositionOverlay::BarRect() const {
    const double scale = Scale();
    const int strip = static_cast<int>(std::lround(kStripHeight * scale));
    const int bar = std::max(1, static_cast<int>(std::lround(kBarHeight * scale)));
    return QRect(0, height() - strip, width(), bar);
}

std::int32_t PositionOverlay::FrameAtX(int x, std::int32_t total) const {
    if (total <= 1 || width() <= 1)
        return 0;
    const double at = std::clamp(static_cast<double>(x) / (width() - 1), 0.0, 1.0);
    return static_cast<std::int32_t>(std::lround(at * (total - 1)));
}

std::optional<PlayPosition> PositionOverlay::Current() const {
    const auto movie = CurrentMovie();
    const std::int32_t frame = ShownFrame.load();
    if (!movie || !Playing.load() || frame < 0)
        return std::nullopt;
    return PlayPosition{frame, movie->GetFrameCount(), MovieFrameRate(movie->Facts()).PerSecond()};
}

void PositionOverlay::Watch() {
    // A pause or a resume, from the menu or a key, shows where the movie stands.
    const bool paused = Paused.load() && Playing.load();
    if (paused != wasPaused_) {
        wasPaused_ = paused;
        Poke();
    }
}

bool PositionOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == display_ && event->type() == QEvent::Resize)
        setGeometry(display_->PictureRect().isEmpty() ? display_->rect() : display_->PictureRect());
    return QWidget::eventFilter(watched, event);
}

void PositionOverlay::paintEvent(QPaintEvent*) {
    if (!Showing())
        return;
    const PlayPosition p = *Current();
    const double scale = Scale();
    QPainter painter(this);
    const QRect bar = BarRect();
    const QRect strip(0, bar.top(), width(), height() - bar.top());
    painter.fillRect(strip, QColor(0, 0, 0, 160));
    painter.fillRect(bar, QColor(90, 90, 90));
    const double done = p.total > 1 ? static_cast<double>(p.frame) / (p.total - 1) : 1.0;
    painter.fillRect(QRect(bar.left(), bar.top(), static_cast<int>(std::lround(done * bar.width())),
                           bar.height()),
                     QColor(230, 200, 60));
    QFont font = painter.font();
    font.setPixelSize(std::max(6, static_cast<int>(std::lround(kFontPixels * scale))));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(strip.adjusted(static_cast<int>(4 * scale), bar.height(), 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, PositionText(p));
}

void PositionOverlay::mouseMoveEvent(QMouseEvent* event) {
    Poke();
    event->ignore();
}

void PositionOverlay::mousePressEvent(QMouseEvent* event) {
    const auto p = Current();
    const QPoint at = event->position().toPoint();
    if (event->button() != Qt::LeftButton || !p || at.y() < BarRect().top()) {
        event->ignore();
        return;
    }
    RequestSeek(FrameAtX(at.x(), p->total));
    Poke();
}

} // namespace orvane
