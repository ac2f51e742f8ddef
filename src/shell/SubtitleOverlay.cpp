#include "SubtitleOverlay.h"

#include "DisplayWidget.h"
#include "container/MovieTiming.h"
#include "engine/Player.h"
#include "subtitles/SubtitleClock.h"
#include "subtitles/SubtitleTrack.h"

#include <QPainter>

#include <cmath>

namespace orvane {

namespace {

// A frame lasts 40 ms and more; a new one is painted within a few ms of
// showing, even when the picture's own repaint came first.
constexpr int kWatchMs = 5;

} // namespace

SubtitleOverlay::SubtitleOverlay(DisplayWidget* display, Player& player)
    : QWidget(display), display_(display), player_(player) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(display->rect());
    connect(display, &DisplayWidget::PictureMoved, this,
            [this](QRect picture) { setGeometry(picture.isEmpty() ? display_->rect() : picture); });
    connect(&watch_, &QTimer::timeout, this, [this] { Watch(); });
}

SubtitleOverlay::~SubtitleOverlay() = default;

void SubtitleOverlay::SetTrack(std::unique_ptr<subtitles::SubtitleTrack> track,
                               const std::string& moviePath) {
    track_ = std::move(track);
    trackMovie_ = moviePath;
    watchedFrame_ = -1;
    if (track_)
        watch_.start(kWatchMs);
    else
        watch_.stop();
    update();
}

void SubtitleOverlay::ClearTrack() {
    SetTrack(nullptr, {});
}

void SubtitleOverlay::SetOn(bool on) {
    on_ = on;
    update();
}

void SubtitleOverlay::Watch() {
    const std::int32_t frame = player_.ShownFrame.load();
    if (frame != watchedFrame_) {
        watchedFrame_ = frame;
        update();
    }
}

void SubtitleOverlay::paintEvent(QPaintEvent*) {
    const std::int32_t frame = player_.ShownFrame.load();
    paintedFrame_ = frame;
    paintedText_ = {};
    const auto movie = player_.CurrentMovie();
    if (!on_ || !track_ || !movie || frame < 0 || display_->Shown().isNull())
        return;
    // Laid out in device pixels, so that the text is as sharp as the screen.
    const double ratio = devicePixelRatioF();
    const int w = static_cast<int>(std::lround(width() * ratio));
    const int h = static_cast<int>(std::lround(height() * ratio));
    const auto ms =
        subtitles::FrameTimeMs(MovieFrameRate(movie->Facts()), static_cast<std::uint64_t>(frame));
    const subtitles::TextLayer& layer = track_->Render(ms, w, h);
    if (layer.Empty())
        return;
    QImage text(layer.rgba.data(), layer.width, layer.height, layer.width * 4,
                QImage::Format_RGBA8888_Premultiplied);
    text.setDevicePixelRatio(ratio);
    const QPointF at(layer.x / ratio, layer.y / ratio);
    QPainter painter(this);
    painter.drawImage(at, text);
    paintedText_ = QRectF(at, QSizeF(layer.width / ratio, layer.height / ratio)).toAlignedRect();
}

} // namespace orvane
