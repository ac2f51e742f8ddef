#include "SubtitleOverlay.h"

#include "DisplayWidget.h"
#include "SubtitleWorker.h"
#include "container/MovieTiming.h"
#include "engine/Player.h"
#include "subtitles/SubtitleClock.h"
#include "subtitles/SubtitleTrack.h"

#include <QPainter>

#include <cmath>
#include <utility>

namespace orvane {

namespace {

// A frame lasts 40 ms and more; a new one is painted within a few ms of
// showing, even when the picture's own repaint came first.
constexpr int kWatchMs = 5;

} // namespace

SubtitleOverlay::SubtitleOverlay(DisplayWidget* display, Player& player, MessageBoxes& boxes)
    : QWidget(display), display_(display), player_(player), boxes_(boxes) {
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(display->rect());
    connect(display, &DisplayWidget::PictureMoved, this,
            [this](QRect picture) { setGeometry(picture.isEmpty() ? display_->rect() : picture); });
    connect(&watch_, &QTimer::timeout, this, [this] { Watch(); });
}

struct SubtitleOverlay::Text {
    SubtitleWorker::Job job;
    subtitles::TextLayer layer;
    std::vector<std::size_t> cues; // the cues it shows
};

SubtitleOverlay::~SubtitleOverlay() = default;

bool SubtitleOverlay::Laying() const {
    return worker_ && worker_->Busy();
}

void SubtitleOverlay::SetTrack(std::unique_ptr<subtitles::SubtitleTrack> track,
                               const std::string& moviePath) {
    // A replaced track's worker may be inside libass: it ends on its own.
    std::erase_if(retired_, [](const auto& w) { return w->Stopped(); });
    if (worker_) {
        worker_->Stop();
        retired_.push_back(std::move(worker_));
    }
    text_.reset();
    askedFrame_ = -1;
    if (track)
        worker_ = std::make_unique<SubtitleWorker>(std::move(track), boxes_, [this] {
            QMetaObject::invokeMethod(
                this, [this] { TakeText(); }, Qt::QueuedConnection);
        });
    trackMovie_ = moviePath;
    watchedFrame_ = -1;
    if (worker_)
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

void SubtitleOverlay::TakeText() {
    if (!worker_)
        return;
    if (auto done = worker_->Take()) {
        const auto cues = worker_->ActiveEvents(done->job.ms);
        text_.reset(new Text{done->job, std::move(done->layer), cues});
        update();
    }
}

void SubtitleOverlay::paintEvent(QPaintEvent*) {
    const std::int32_t frame = player_.ShownFrame.load();
    paintedFrame_ = frame;
    paintedText_ = {};
    const auto movie = player_.CurrentMovie();
    if (!on_ || !worker_ || !movie || frame < 0 || display_->Shown().isNull())
        return;
    // Laid out in device pixels, so that the text is as sharp as the screen.
    const double ratio = devicePixelRatioF();
    const int w = static_cast<int>(std::lround(width() * ratio));
    const int h = static_cast<int>(std::lround(height() * ratio));
    const auto ms =
        subtitles::FrameTimeMs(MovieFrameRate(movie->Facts()), static_cast<std::uint64_t>(frame));
    if (frame != askedFrame_ || w != askedWidth_ || h != askedHeight_) {
        worker_->Lay({frame, ms, w, h});
        askedFrame_ = frame;
        askedWidth_ = w;
        askedHeight_ = h;
    }
    // The frame's own text, or until it is ready, the same cues' text laid
    // out for an earlier frame at this size.
    if (!text_ || text_->job.width != w || text_->job.height != h ||
        (text_->job.frame != frame && text_->cues != worker_->ActiveEvents(ms)))
        return;
    const subtitles::TextLayer& layer = text_->layer;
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
