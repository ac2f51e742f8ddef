// The data-rate graph: every frame's bytes, video and sound stacked, each
// video part coloured by its own method and packing, palette changes marked, a line
// for the rate a CD-ROM drive reads (150, 300 or 600 KB/s) and the average
// over each second. The frame on screen is marked and follows playback; a
// click goes to the frame under the pointer.
#pragma once

#include "container/FrameBytes.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QComboBox;

namespace orvane {

class TVMD;

// One stretch of a frame's column, in bytes from the bottom: the sound first,
// then each video part in the order of the part table.
struct RateSpan {
    std::uint32_t from = 0;
    std::uint32_t to = 0;
    QColor colour;
    bool sound = false;
};

// The spans a frame's column is drawn with (parts of no bytes have none).
std::vector<RateSpan> FrameSpans(const FrameBytes& frame);

// The graph itself, painted from a FrameBytes list (window's thread only).
class DataRateGraph : public QWidget {
    Q_OBJECT
  public:
    explicit DataRateGraph(QWidget* parent = nullptr);
    void SetFrames(std::vector<FrameBytes> frames, double fps);
    // The read rate drawn as a line, in KB/s.
    void SetDriveRate(int kilobytesPerSecond);
    void SetCurrentFrame(std::int32_t frame);
    std::int32_t FrameAtX(int x) const;
    QSize sizeHint() const override { return {720, 260}; }

  signals:
    void FrameClicked(std::int32_t frame);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    QRect PlotRect() const;

    std::vector<FrameBytes> frames_;
    double fps_ = 10.0;
    int driveRate_ = 150;
    std::int32_t current_ = -1;
};

// The graph's window, beside the player: the graph and the rate to compare
// with. Esc, Ctrl+W and Ctrl+I (the key that opened it) close it, whichever
// of its parts has the focus.
class DataRateWindow : public QWidget {
    Q_OBJECT
  public:
    explicit DataRateWindow(QWidget* parent = nullptr);
    // Shows `movie`'s frames (its title names `name`).
    void ShowMovie(const TVMD& movie, const QString& name);
    DataRateGraph* Graph() const { return graph_; }
    void SetGoTo(std::function<void(std::int32_t)> goTo) { goTo_ = std::move(goTo); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    DataRateGraph* graph_;
    QComboBox* rates_;
    std::function<void(std::int32_t)> goTo_;
};

} // namespace orvane
