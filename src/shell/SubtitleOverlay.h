// Subtitles over the picture: the text of the frame on screen, laid out by
// libass at the size the picture has on screen (sharp at any zoom, in full
// screen and with 4:3 pixels) and drawn over it. The picture itself is never
// changed, and with no track, or with the subtitles off, nothing is drawn.
//
// The text is laid out by a SubtitleWorker off the window's thread: a paint
// draws the text ready for the frame on screen (or, while the frame's own is
// being laid out, the same cues' text of an earlier frame), and never waits.
//
// A transparent child covering the picture, under the position overlay; the
// mouse goes through it. Window's thread only.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orvane {

class DisplayWidget;
class MessageBoxes;
class Player;
class SubtitleWorker;
namespace subtitles {
class SubtitleTrack;
}

class SubtitleOverlay : public QWidget {
    Q_OBJECT
  public:
    // Boxes about the track (a cue too costly to draw) go to `boxes`.
    SubtitleOverlay(DisplayWidget* display, Player& player, MessageBoxes& boxes);
    ~SubtitleOverlay() override;

    // The track for the movie `moviePath` (replacing any), or none.
    void SetTrack(std::unique_ptr<subtitles::SubtitleTrack> track, const std::string& moviePath);
    void ClearTrack();
    bool HasTrack() const { return worker_ != nullptr; }
    // True while the text of a frame is being laid out.
    bool Laying() const;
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
    void TakeText();

    DisplayWidget* display_;
    Player& player_;
    MessageBoxes& boxes_;
    std::unique_ptr<SubtitleWorker> worker_;
    // Workers of replaced tracks, still ending the frame they lay out.
    std::vector<std::unique_ptr<SubtitleWorker>> retired_;
    struct Text;
    std::unique_ptr<Text> text_; // the newest text laid out
    std::int32_t askedFrame_ = -1;
    int askedWidth_ = 0, askedHeight_ = 0;
    std::string trackMovie_;
    bool on_ = true;
    QTimer watch_; // notices a new frame on screen, whoever showed it
    std::int32_t watchedFrame_ = -1;
    std::int32_t paintedFrame_ = -1;
    QRect paintedText_;
};

} // namespace orvane
