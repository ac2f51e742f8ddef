#include "DisplayWidget.h"

#include "DisplayRows.h"
#include "FillScale.h"
#include "PictureScale.h"

#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace orvane {

DisplayWidget::DisplayWidget(QWidget* parent) : QWidget(parent), colours_(256) {
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    setAutoFillBackground(true);
    // Every pixel is painted here: black, then the picture over it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    pointerTimer_.setSingleShot(true);
    pointerTimer_.setInterval(kPointerHideDelayMs);
    connect(&pointerTimer_, &QTimer::timeout, this, [this] { setCursor(Qt::BlankCursor); });
}

void DisplayWidget::SetView(int zoom, bool tallPixels, bool centred, bool fill) {
    if (zoom == zoom_ && tallPixels == tallPixels_ && centred == centred_ && fill == fill_)
        return;
    zoom_ = zoom < 0 ? 1 : zoom;
    tallPixels_ = tallPixels;
    centred_ = centred;
    fill_ = fill;
    scaledValid_ = false;
    scaled_ = QImage(); // a full-screen picture is large: keep none that is not shown
    update();
    NotePictureRect();
}

void DisplayWidget::NotePictureRect() {
    const QRect picture = PictureRect();
    if (picture == pictureRect_)
        return;
    pictureRect_ = picture;
    emit PictureMoved(picture);
}

void DisplayWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    NotePictureRect();
}

QSize DisplayWidget::DeviceSize() const {
    // Zooms count the screen's own pixels: with a scaled screen (1.25, 1.5)
    // every movie pixel is still an exact block of them.
    const qreal ratio = devicePixelRatioF();
    return {static_cast<int>(width() * ratio + 1e-6), static_cast<int>(height() * ratio + 1e-6)};
}

int DisplayWidget::ShownZoom() const {
    return zoom_ == kFitZoom ? FitZoom(shown_.size(), DeviceSize(), tallPixels_) : zoom_;
}

bool DisplayWidget::OneToOne() const {
    return !fill_ && !tallPixels_ && devicePixelRatioF() == 1.0 &&
           PictureRect() == QRect(QPoint(0, 0), shown_.size());
}

QImage DisplayWidget::PictureAsShown() const {
    QImage picture;
    if (shown_.isNull())
        return picture;
    if (fill_)
        FillPicture(shown_, DevicePictureRect().size(), picture);
    else
        ScalePicture(shown_, ShownZoom(), tallPixels_, picture);
    return picture;
}

QRect DisplayWidget::DevicePictureRect() const {
    if (shown_.isNull())
        return {};
    const QSize area = DeviceSize();
    const QSize picture = fill_ ? FillSize(shown_.size(), area, tallPixels_)
                                : ScaledSize(shown_.size(), ShownZoom(), tallPixels_);
    if (!centred_ || picture.isEmpty())
        return {QPoint(0, 0), picture};
    return {QPoint(std::max(0, (area.width() - picture.width()) / 2),
                   std::max(0, (area.height() - picture.height()) / 2)),
            picture};
}

QRect DisplayWidget::PictureRect() const {
    const QRect device = DevicePictureRect();
    const qreal ratio = devicePixelRatioF();
    if (ratio == 1.0 || device.isEmpty())
        return device;
    return QRectF(QPointF(device.topLeft()) / ratio, QSizeF(device.size()) / ratio).toAlignedRect();
}

void DisplayWidget::SetPointerAutoHide(bool on) {
    pointerAutoHide_ = on;
    setMouseTracking(on);
    unsetCursor();
    if (on)
        pointerTimer_.start();
    else
        pointerTimer_.stop();
}

bool DisplayWidget::PointerHidden() const {
    return testAttribute(Qt::WA_SetCursor) && cursor().shape() == Qt::BlankCursor;
}

void DisplayWidget::mouseMoveEvent(QMouseEvent* event) {
    if (pointerAutoHide_) {
        unsetCursor();
        pointerTimer_.start();
    }
    QWidget::mouseMoveEvent(event);
}

void DisplayWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        emit DoubleClicked();
        return;
    }
    QWidget::mouseDoubleClickEvent(event);
}

void DisplayWidget::TakePicture(const MoviePicture& picture) {
    const int width = picture.width;
    const int height = picture.height;
    if (picture.pixels == nullptr || picture.colourTable == nullptr || width <= 0 || height <= 0)
        return;
    {
        std::lock_guard lock(mutex_);
        // The spare image is reused from frame to frame; only a new size allocates.
        if (pending_.width() != width || pending_.height() != height)
            pending_ = QImage(width, height, QImage::Format_Indexed8);
        if (pending_.isNull())
            return;
        const auto rowBytes = static_cast<std::size_t>(width);
        for (int y = 0; y < height; ++y)
            std::memcpy(pending_.scanLine(y),
                        picture.pixels +
                            static_cast<std::ptrdiff_t>(y) * static_cast<std::ptrdiff_t>(rowBytes),
                        rowBytes);
        for (int i = 0; i < 256; ++i) {
            const std::uint8_t* entry = picture.colourTable + 4 * i; // blue, green, red, reserved
            colours_[i] = qRgb(entry[2], entry[1], entry[0]);
        }
        pending_.setColorTable(colours_);
        pendingMode_ = picture.mode;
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
        std::swap(picture_, pending_);
        mode_ = pendingMode_;
        hasPending_ = false;
    }
    // The picture and the mode it came with are one: the rows are laid out
    // from them, never from the mode flags of the moment.
    LayOutRows(picture_, mode_, shown_);
    scaledValid_ = false;
    NotePictureRect();
    if (OneToOne()) {
        update();
        return;
    }
    // Zoomed, only the picture changes: the black around it stays painted.
    const QRect picture = PictureRect();
    if (picture != shownRect_)
        update();
    else
        update(picture);
    shownRect_ = picture;
}

void DisplayWidget::paintEvent(QPaintEvent* event) {
    // A repaint (after the window was covered, say) shows the last picture
    // again rather than leaving the area black until the next frame.
    QPainter painter(this);
    if (OneToOne() || shown_.isNull()) {
        painter.fillRect(rect(), Qt::black);
        if (!shown_.isNull())
            painter.drawImage(QPoint(0, 0), shown_);
        return;
    }
    if (devicePixelRatioF() != 1.0) {
        PaintInDevicePixels(painter);
        return;
    }
    const QRect picture = PictureRect();
    for (const QRect& around : event->region().subtracted(picture))
        painter.fillRect(around, Qt::black);
    const QRect needed = event->region().boundingRect() & picture;
    if (needed.isEmpty())
        return;
    if (fill_) {
        if (!scaledValid_ || scaled_.size() != picture.size()) {
            FillPicture(shown_, picture.size(), scaled_);
            scaledValid_ = true;
        }
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(picture.topLeft(), scaled_);
        return;
    }
    const int zoom = ShownZoom();
    // Straight into the window's back buffer when it is a plain image the
    // widget is only moved in: one pass over the picture instead of two.
    QPaintEngine* engine = painter.paintEngine();
    QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    const QTransform toDevice = painter.deviceTransform();
    if (device != nullptr && device->devType() == QInternal::Image &&
        toDevice.type() <= QTransform::TxTranslate) {
        auto* backBuffer = static_cast<QImage*>(device);
        if (CanDrawScaledInto(*backBuffer) && backBuffer->devicePixelRatio() == 1.0) {
            const QPoint offset(qRound(toDevice.dx()), qRound(toDevice.dy()));
            painter.end(); // the painter must not hold the image while it is written
            DrawScaled(shown_, zoom, tallPixels_, *backBuffer, picture.topLeft() + offset,
                       needed.translated(offset));
            return;
        }
    }
    if (!scaledValid_ || scaled_.size() != picture.size()) {
        ScalePicture(shown_, zoom, tallPixels_, scaled_);
        scaledValid_ = true;
    }
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(picture.topLeft(), scaled_);
}

} // namespace orvane

namespace orvane {

void DisplayWidget::PaintInDevicePixels(QPainter& painter) {
    // The picture made at the screen's own resolution and placed on whole
    // device pixels, so that no block is split by the screen's scaling.
    const qreal ratio = devicePixelRatioF();
    const QRect device = DevicePictureRect();
    painter.fillRect(rect(), Qt::black);
    if (!scaledValid_ || scaled_.size() != device.size()) {
        if (fill_)
            FillPicture(shown_, device.size(), scaled_);
        else
            ScalePicture(shown_, ShownZoom(), tallPixels_, scaled_);
        scaledValid_ = true;
    }
    scaled_.setDevicePixelRatio(ratio);
    // The widget itself may start part-way into a device pixel (a menu bar
    // 19 units tall at 1.5): the picture goes to the next whole one.
    const QPointF origin = QPointF(mapTo(window(), QPoint(0, 0))) * ratio;
    const QPointF at(std::ceil(origin.x() + device.left() - 1e-6),
                     std::ceil(origin.y() + device.top() - 1e-6));
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage((at - origin) / ratio, scaled_);
}

} // namespace orvane
