// The client area of the main window: black, showing the last picture the
// playback thread handed over, its rows laid out for the display mode it came
// with (DisplayRows.h), 1:1 at its top-left corner, or larger: at an integer
// zoom (each pixel a zoom x zoom block), with tall pixels, or at the largest
// zoom that fits, centred (full screen). The picture itself is never changed;
// the rows are laid out when it arrives, and it is scaled as it is painted.
//
// TakePicture runs on the playback thread and never waits for the window's
// thread: it copies the picture into a spare image under a short lock and
// asks the window's thread to swap it in and repaint.
#pragma once

#include <QImage>
#include <QList>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "platform/DisplayWindow.h"

#include <atomic>
#include <cstdint>
#include <mutex>

namespace orvane {

class DisplayWidget : public QWidget {
    Q_OBJECT
  public:
    explicit DisplayWidget(QWidget* parent = nullptr);

    // Any thread.
    void TakePicture(const MoviePicture& picture);

    // The picture painted now, its rows laid out for its mode (window's thread).
    const QImage& Shown() const { return shown_; }
    // The frame shown now as the movie holds it, at the movie's size, 8-bit
    // with its colour table, whatever its mode; null while there is none
    // (window's thread).
    QImage MovieFrame() const { return picture_; }

    // How the picture is shown (window's thread): `zoom` 1 and up, or
    // kFitZoom for the largest that fits; centred or at the top-left corner.
    // With `fill`, the picture is as large as fits instead, at any ratio
    // (FillScale.h). A picture that does not fit is shown from its top-left
    // corner.
    static constexpr int kFitZoom = 0;
    void SetView(int zoom, bool tallPixels, bool centred, bool fill = false);
    // The picture as it is shown now (zoomed, 4:3, filled), without what is
    // drawn over it; null while there is none.
    QImage PictureAsShown() const;
    // The area the picture covers now.
    QRect PictureRect() const;

    // Hides the mouse pointer over the picture after it has not moved for
    // kPointerHideDelayMs (full screen), or shows it for good (off).
    static constexpr int kPointerHideDelayMs = 2000;
    void SetPointerAutoHide(bool on);
    bool PointerHidden() const;

  signals:
    void DoubleClicked();
    // The picture's area has changed (a new size, zoom or full screen);
    // empty while there is no picture.
    void PictureMoved(QRect picture);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void SwapInPending();
    bool OneToOne() const;
    int ShownZoom() const;
    // The widget and the picture in the screen's own pixels.
    QSize DeviceSize() const;
    QRect DevicePictureRect() const;
    void PaintInDevicePixels(QPainter& painter);
    void NotePictureRect();

    std::mutex mutex_;
    QImage pending_;                                // guarded by mutex_
    DisplayMode pendingMode_ = DisplayMode::Normal; // guarded by mutex_
    QList<QRgb> colours_;                           // guarded by mutex_
    bool hasPending_ = false;                       // guarded by mutex_
    std::atomic<bool> swapQueued_{false};
    // The rest: window's thread only.
    QImage picture_; // as handed over, movie-size
    DisplayMode mode_ = DisplayMode::Normal;
    QImage shown_; // picture_ laid out for mode_
    int zoom_ = 1;
    bool tallPixels_ = false;
    bool centred_ = false;
    bool fill_ = false;
    // The scaled picture of shown_, made again only when the frame or the view changes.
    QImage scaled_;
    bool scaledValid_ = false;
    QRect shownRect_;   // where the last frame was painted
    QRect pictureRect_; // the area PictureMoved last told
    QTimer pointerTimer_;
    bool pointerAutoHide_ = false;
};

} // namespace orvane
