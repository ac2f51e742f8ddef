// Subtitles over the picture: the text of the frame on screen, laid out by
// libass at the size the picture has on screen (sharp at any zoom, in full
// screen and with 4:3 pixels) and drawn over it. The picture itself is never
// changed, and with no track, or with the subtitles off, nothing is drawn.
//
// A transparent child covering the picture, under the position overlay; the
// mouse goes through it. Window's thread only.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <string>

namespace orvane {

class DisplayWidget;
class Player;
namespace subtitles {
class SubtitleTrack;
}

class SubtitleOverlay : public QWidget {
    Q_OBJECT
  public:
    SubtitleOverlay(DisplayWidget* display, Player& player);
    ~SubtitleOverlay() override;

    // The track for the movie `moviePath` (replacing any), or none.
    void SetTrack(std::unique_ptr<subtitles::SubtitleTrack> track, const std::string& moviePath);
    void ClearTrack();
    bool HasTrack() const { return track_ != nullptr; }
    // The movie the track was loaded for.
    const std::string& TrackMovie() const { return trackMovie_; }

    void SetOn(bool on);
    bool On() const { return on_; }

    // What the last paint drew: the frame, and the text's area in this
    // widget's coordinates (empty when no text showed).
    std::int32_t PaintedFrame() const { return paintedFrame_; }
    QRect PaintedText() const { return paintedText_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void Watch();

    DisplayWidget* display_;
    Player& player_;
    std::unique_ptr<subtitles::SubtitleTrack> track_;
    std::string trackMovie_;
    bool on_ = true;
    QTimer watch_; // notices a new frame on screen, whoever showed it
    std::int32_t watchedFrame_ = -1;
    std::int32_t paintedFrame_ = -1;
    QRect paintedText_;
};

} // namespace orvane
