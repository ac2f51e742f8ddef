#include "DisplayWidget.h"

#include <QPainter>

#include <cstring>
#include <utility>

namespace orvane {

DisplayWidget::DisplayWidget(QWidget* parent) : QWidget(parent), colours_(256) {
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    // Every pixel is painted here: black, then the surface over it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void DisplayWidget::TakeSurface(const std::uint8_t* rows, int width, int height, int stride,
                                const std::uint8_t* colourTable) {
    if (rows == nullptr || colourTable == nullptr || width <= 0 || height <= 0 || stride < width)
        return;
    {
        std::lock_guard lock(mutex_);
        // The spare image is reused from frame to frame; only a new size allocates.
        if (pending_.width() != width || pending_.height() != height)
            pending_ = QImage(width, height, QImage::Format_Indexed8);
        if (pending_.isNull())
            return;
        for (int y = 0; y < height; ++y)
            std::memcpy(pending_.scanLine(y), rows + static_cast<std::ptrdiff_t>(y) * stride,
                        static_cast<std::size_t>(width));
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* entry = colourTable + 4 * i; // blue, green, red, reserved
            colours_[i] = qRgb(entry[2], entry[1], entry[0]);
        }
        pending_.setColorTable(colours_);
        hasPending_ = true;
    }
    // One swap request at a time: frames that come faster than the window
    // paints replace each other in the spare image.
    if (!swapQueued_.exchange(true))
        QMetaObject::invokeMethod(this, &DisplayWidget::SwapInPending, Qt::QueuedConnection);
}

void DisplayWidget::SwapInPending() {
    swapQueued_ = false;
    {
        std::lock_guard lock(mutex_);
        if (!hasPending_)
            return;
        std::swap(shown_, pending_);
        hasPending_ = false;
    }
    update();
}

void DisplayWidget::paintEvent(QPaintEvent*) {
    // A repaint (after the window was covered, say) shows the last surface
    // again rather than leaving the area black until the next frame.
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (!shown_.isNull())
        painter.drawImage(QPoint(0, 0), shown_);
}

} // namespace orvane
