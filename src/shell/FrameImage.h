// The frame on screen as an image of its own, for saving and copying, and
// the names and positions a person types or is offered for it.
#pragma once

#include "Result.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <optional>
#include <string>

namespace orvane {

// "MOVIE_frame_00123.png" in the movie's folder; "MOVIE_frame_00123_shown.png"
// for the frame as shown, so that the two saves of one frame never meet.
QString FrameFileName(const std::string& moviePath, std::int32_t frame, bool asShown);

// A frame number ("123") or a time ("m:ss.t", "m:ss", "ss.t") typed by a
// person, as the frame shown at that time, clamped to the movie's frames;
// nothing when the text is neither.
std::optional<std::int32_t> ParsePosition(const QString& text, double fps, std::int32_t total);

// Writes `image` as a PNG file at `path` with the programs' one file writer
// (a failure leaves whatever was there).
Result<> SavePng(const QImage& image, const QString& path);

} // namespace orvane
