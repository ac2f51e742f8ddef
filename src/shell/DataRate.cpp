/*
 * Draws a movie's bytes per frame: ShowMovie hands each frame's byte counts and the frame rate to
 * DataRateGraph, which paints one pixel column per group of frames, stacking the spans from
 * FrameSpans. The window's rate chooser moves the drive line, and a click is turned back into a
 * frame and passed to the goTo callback. An event filter on the window and its parts closes it on
 * its own keys.
 */
#include "DataRate.h"

#include "container/MovieTiming.h"
#include "container/TVMD.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvane {

namespace {

// Room left of the plot for the axis labels, and below it for the frame numbers.
constexpr int kLeftMargin = 56;
constexpr int kBottomMargin = 18;

// Methods 1 to 3 each have a darker shade when packed and a lighter one otherwise; any other
// method is grey.
QColor VideoColour(const VideoPartBytes& f) {
    switch (f.method) {
    case 1:
        return f.packed ? QColor(40, 110, 200) : QColor(110, 170, 240);
    case 2:
        return f.packed ? QColor(40, 150, 70) : QColor(120, 210, 120);
    case 3:
        return f.packed ? QColor(190, 120, 30) : QColor(240, 190, 90);
    default:
        return QColor(150, 150, 150);
    }
}

} // namespace

std::vector<RateSpan> FrameSpans(const FrameBytes& frame) {
    std::vector<RateSpan> spans;
    // Sound lies at the bottom, from byte 0; a frame without sound has no span for it.
    if (frame.sound > 0)
        spans.push_back({0, frame.sound, QColor(170, 90, 190), true});
    std::uint32_t at = frame.sound;
    for (const VideoPartBytes& part : frame.videoParts) {
        // Sound of 1000 bytes and parts of 3000 and 500 give the spans 0-1000, 1000-4000 and
        // 4000-4500.
        if (part.size == 0)
            continue;
        spans.push_back({at, at + part.size, VideoColour(part), false});
        at += part.size;
    }
    return spans;
}

DataRateGraph::DataRateGraph(QWidget* parent) : QWidget(parent) {
    setMinimumSize(240, 120);
    // paintEvent fills the whole widget itself, so Qt need not clear it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DataRateGraph::SetFrames(std::vector<FrameBytes> frames, double fps) {
    frames_ = std::move(frames);
    // A rate of zero or less becomes 10 frames a second, which keeps the drive's bytes per frame
    // and the averaging window finite.
    fps_ = fps > 0 ? fps : 10.0;
    // The mark stays hidden until a frame of the new movie is reported.
    current_ = -1;
    update();
}

void DataRateGraph::SetDriveRate(int kilobytesPerSecond) {
    driveRate_ = kilobytesPerSecond;
    update();
}

void DataRateGraph::SetCurrentFrame(std::int32_t frame) {
    if (frame == current_)
        return;
    current_ = frame;
    update();
}

QRect DataRateGraph::PlotRect() const {
    // Leaves 6 pixels at the top and on the right.
    return rect().adjusted(kLeftMargin, 6, -6, -kBottomMargin);
}

std::int32_t DataRateGraph::FrameAtX(int x) const {
    const QRect plot = PlotRect();
    // 0 when there are no frames or the plot is too narrow to divide.
    if (frames_.empty() || plot.width() <= 1)
        return 0;
    // With 101 frames and a plot 201 pixels wide, the pixel 100 in gives 100/200 = 0.5, and 0.5
    // times 100 is frame 50.
    const double at =
        std::clamp(static_cast<double>(x - plot.left()) / (plot.width() - 1), 0.0, 1.0);
    return static_cast<std::int32_t>(std::lround(at * static_cast<double>(frames_.size() - 1)));
}

void DataRateGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !frames_.empty())
        emit FrameClicked(FrameAtX(event->position().toPoint().x()));
}

void DataRateGraph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(24, 24, 28));
    const QRect plot = PlotRect();
    // Without frames, or with a plot under 2 pixels either way, only the background is drawn.
    if (frames_.empty() || plot.width() < 2 || plot.height() < 2)
        return;
    const int columns = plot.width();
    // Frames per pixel column, a fraction: 1000 frames over 400 columns is 2.5.
    const double perColumn = static_cast<double>(frames_.size()) / columns;
    // The frames of each column: the largest one stands for them all, so no
    // peak is lost however many frames share a pixel.
    const double driveBytes = driveRate_ * 1024.0 / fps_;
    // driveBytes is what the drive reads in one frame's time (150 KB/s at 15 frames a second is
    // 10240 bytes); the top starts a quarter above it, so the drive line stays inside the plot,
    // and grows to the largest frame.
    std::uint32_t top = static_cast<std::uint32_t>(driveBytes * 1.25);
    for (const FrameBytes& f : frames_)
        top = std::max(top, f.video + f.sound);
    const double yScale = plot.height() / static_cast<double>(top);
    auto yOf = [&](double bytes) {
        return plot.bottom() - static_cast<int>(std::lround(bytes * yScale));
    };
    // One second of frames, and at least 1: 12.5 frames a second rounds to 13.
    const auto window = static_cast<std::size_t>(std::max(1.0, std::round(fps_)));
    // Running sums for the average over the second that ends at each frame.
    std::vector<double> sums(frames_.size() + 1, 0.0);
    // sums[i] is the bytes of the first i frames, so the total of any run is the difference of two
    // entries.
    for (std::size_t i = 0; i < frames_.size(); ++i)
        sums[i + 1] = sums[i] + frames_[i].video + frames_[i].sound;
    QPolygon average;
    for (int c = 0; c < columns; ++c) {
        // The column's frames run from first up to last, exclusive, and always hold at least one;
        // at 2.5 frames a column, column 1 covers frames 2, 3 and 4.
        const auto first = static_cast<std::size_t>(c * perColumn);
        const auto last = std::min(
            frames_.size(), std::max(first + 1, static_cast<std::size_t>((c + 1) * perColumn)));
        if (first >= frames_.size())
            break;
        std::size_t peak = first;
        bool palette = false;
        for (std::size_t i = first; i < last; ++i) {
            if (frames_[i].video + frames_[i].sound > frames_[peak].video + frames_[peak].sound)
                peak = i;
            // A palette change anywhere in the column marks it, even when another frame is the
            // peak.
            palette = palette || frames_[i].palette;
        }
        const FrameBytes& f = frames_[peak];
        const int x = plot.left() + c;
        for (const RateSpan& span : FrameSpans(f)) {
            // Sound starts at the plot's bottom; each video span stops a pixel above the top of
            // the span below it, so neither covers the other's top pixel.
            const int bottom = span.sound ? plot.bottom() : yOf(span.from) - 1;
            painter.fillRect(QRect(QPoint(x, yOf(span.to)), QPoint(x, bottom)), span.colour);
        }
        if (palette)
            painter.fillRect(QRect(x, plot.top(), 1, 4), QColor(230, 60, 60));
        // Up to one window of frames ending at the column's last frame, fewer near the start: with
        // a 10-frame window and last at 4, frames 0 to 3.
        const std::size_t from = last >= window ? last - window : 0;
        average << QPoint(x, yOf((sums[last] - sums[from]) / static_cast<double>(last - from)));
    }
    painter.setPen(QPen(QColor(250, 250, 250), 1));
    painter.drawPolyline(average);
    painter.setPen(QPen(QColor(255, 80, 80), 1, Qt::DashLine));
    // The drive line is at its bytes per frame, on the same scale as the columns.
    painter.drawLine(plot.left(), yOf(driveBytes), plot.right(), yOf(driveBytes));
    painter.setPen(QColor(200, 200, 200));
    // The top label is the scale's top in whole KB, rounded down.
    painter.drawText(QRect(0, plot.top(), kLeftMargin - 4, 16), Qt::AlignRight,
                     QStringLiteral("%1 KB").arg(top / 1024));
    painter.drawText(QRect(0, yOf(driveBytes) - 8, kLeftMargin - 4, 16), Qt::AlignRight,
                     QStringLiteral("%1 KB/s").arg(driveRate_));
    painter.drawText(QRect(plot.left(), plot.bottom() + 2, plot.width(), kBottomMargin - 2),
                     Qt::AlignLeft, QStringLiteral("frame 0"));
    painter.drawText(QRect(plot.left(), plot.bottom() + 2, plot.width(), kBottomMargin - 2),
                     Qt::AlignRight, QStringLiteral("%1").arg(frames_.size() - 1));
    // The playback mark is drawn only for a frame in the list, at the column that holds it: frame
    // 5 at 2.5 frames a column is column 2.
    if (current_ >= 0 && static_cast<std::size_t>(current_) < frames_.size()) {
        const int x = plot.left() + static_cast<int>(current_ / perColumn);
        painter.fillRect(QRect(x, plot.top(), 1, plot.height()), QColor(255, 230, 60));
    }
}

DataRateWindow::DataRateWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), graph_(new DataRateGraph), rates_(new QComboBox) {
    // Each entry keeps its rate as item data; the first, 150, becomes current before the
    // connection below, matching the graph's starting rate.
    for (int rate : {150, 300, 600})
        rates_->addItem(QStringLiteral("%1 KB/s").arg(rate), rate);
    auto* legend = new QLabel(
        QStringLiteral("Video by method (1 blue, 2 green, 3 orange; darker: packed), sound purple, "
                       "palette changes red; white: average over a second"));
    legend->setWordWrap(true);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Drive reads")));
    row->addWidget(rates_);
    row->addWidget(legend, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(graph_, 1);
    connect(rates_, &QComboBox::currentIndexChanged, this,
            [this] { graph_->SetDriveRate(rates_->currentData().toInt()); });
    // Seen before the rate chooser, which would take Ctrl+W for a search.
    for (QObject* part : {static_cast<QObject*>(this), static_cast<QObject*>(rates_),
                          static_cast<QObject*>(graph_)})
        part->installEventFilter(this);
    // A click does nothing until SetGoTo has given a target.
    connect(graph_, &DataRateGraph::FrameClicked, this, [this](std::int32_t frame) {
        if (goTo_)
            goTo_(frame);
    });
}

bool DataRateWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return QWidget::eventFilter(watched, event);
    const QKeyCombination key = static_cast<QKeyEvent*>(event)->keyCombination();
    if (key != QKeyCombination(Qt::Key_Escape) && key != QKeyCombination(Qt::CTRL | Qt::Key_W) &&
        key != QKeyCombination(Qt::CTRL | Qt::Key_I))
        return QWidget::eventFilter(watched, event);
    // Claimed as a key of this window's own, then taken when pressed.
    event->accept();
    // Only the KeyPress closes the window; returning true keeps both events from the part that was
    // watched.
    if (event->type() == QEvent::KeyPress)
        close();
    return true;
}

void DataRateWindow::ShowMovie(const TVMD& movie, const QString& name) {
    setWindowTitle(QStringLiteral("Data rate - %1").arg(name));
    // Each call replaces the graph's frame list, with the rate taken from the movie's facts.
    graph_->SetFrames(ReadFrameBytes(movie), MovieFrameRate(movie.Facts()).PerSecond());
}

} // namespace orvane
