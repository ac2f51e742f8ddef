// The client area of the main window: black, showing the last surface the
// playback thread handed over, 1:1 at its top-left corner.
//
// TakeSurface runs on the playback thread and never waits for the window's
// thread: it copies the surface into a spare image under a short lock and
// asks the window's thread to swap it in and repaint.
#pragma once

#include <QImage>
#include <QList>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace orvane {

class DisplayWidget : public QWidget {
    Q_OBJECT
  public:
    explicit DisplayWidget(QWidget* parent = nullptr);

    // Any thread.
    void TakeSurface(const std::uint8_t* rows, int width, int height, int stride,
                     const std::uint8_t* colourTable);

    // The surface painted now (window's thread).
    const QImage& Shown() const { return shown_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void SwapInPending();

    std::mutex mutex_;
    QImage pending_;          // guarded by mutex_
    QList<QRgb> colours_;     // guarded by mutex_
    bool hasPending_ = false; // guarded by mutex_
    std::atomic<bool> swapQueued_{false};
    QImage shown_; // window's thread only
};

} // namespace orvane
