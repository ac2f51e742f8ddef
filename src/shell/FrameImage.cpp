/*
 * Names, locates and writes single movie frames as images. FrameFileName builds the output path
 * beside the movie. ParsePosition turns typed text into a frame index within the movie. SavePng
 * encodes a PNG in memory and hands the bytes to the shared file writer.
 */
#include "FrameImage.h"

#include "OutputFile.h"

#include <QBuffer>

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane {

QString FrameFileName(const std::string& moviePath, std::int32_t frame, bool asShown) {
    const QFileInfo movie(QFile::decodeName(QByteArray::fromStdString(moviePath)));
    // The frame number is padded to five digits, so 123 gives "_frame_00123", and a negative frame
    // becomes 0.
    const QString name = QStringLiteral("%1_frame_%2%3.png")
                             .arg(movie.completeBaseName())
                             .arg(std::max(frame, 0), 5, 10, QLatin1Char('0'))
                             .arg(asShown ? QStringLiteral("_shown") : QString());
    return movie.absoluteDir().filePath(name);
}

std::optional<std::int32_t> ParsePosition(const QString& text, double fps, std::int32_t total) {
    if (total <= 0 || fps <= 0)
        return std::nullopt;
    const QString typed = text.trimmed();
    static const QRegularExpression frameNumber(QStringLiteral("^\\d{1,9}$"));
    static const QRegularExpression time(
        QStringLiteral("^(?:(\\d{1,4}):)?(\\d{1,5})(?:\\.(\\d+))?$"));
    double frame = 0;
    if (frameNumber.match(typed).hasMatch()) {
        frame = typed.toDouble();
    } else if (const auto m = time.match(typed);
               m.hasMatch() && typed.contains(QRegularExpression(QStringLiteral("[:.]")))) {
        if (m.hasCaptured(1) && m.captured(2).toInt() >= 60)
            return std::nullopt; // "1:75" is no time
        // For example, "1:02.5" at 15 fps is 62.5 seconds, and floor(937.5) gives frame 937. The
        // 1e-6 keeps a time that lies exactly on a frame from rounding down to the frame before
        // it.
        const double seconds =
            m.captured(1).toDouble() * 60 + m.captured(2).toDouble() +
            (m.hasCaptured(3) ? (QStringLiteral("0.") + m.captured(3)).toDouble() : 0.0);
        // Frame N is shown from N / fps on.
        frame = std::floor(seconds * fps + 1e-6);
    } else {
        return std::nullopt;
    }
    // Frames past the end become the last frame, total - 1.
    return static_cast<std::int32_t>(std::clamp(frame, 0.0, static_cast<double>(total - 1)));
}

Result<> SavePng(const QImage& image, const QString& path) {
    // The whole PNG is encoded in memory first, so WriteWholeFile is called only after encoding
    // has succeeded.
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(image))
        return Failure(QStringLiteral("%1: %2").arg(path, writer.errorString()).toStdString());
    const std::vector<std::uint8_t> bytes(png.begin(), png.end());
    return WriteWholeFile(QFile::encodeName(path).toStdString(), bytes);
}

} // namespace orvane
