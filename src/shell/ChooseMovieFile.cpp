/*
 * Turns the program's byte-string paths into Qt strings, and back, with the local file-name
 * encoding around one open-file dialog.
 */
#include "ChooseMovieFile.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace orvane {

std::string ChooseMovieFile(QWidget* owner, const std::string& current) {
    QString folder;
    if (!current.empty()) {
        const QFileInfo movie(QFile::decodeName(QByteArray::fromStdString(current)));
        // A folder that no longer exists is not offered, so the dialog starts where Qt chooses.
        if (movie.absoluteDir().exists())
            folder = movie.absolutePath();
    }
    // getOpenFileName only returns files that exist, in folders that exist.
    const QString path =
        QFileDialog::getOpenFileName(owner, QString::fromLatin1(kChooseMovieTitle), folder,
                                     QString::fromLatin1(kChooseMovieFilter));
    // A cancelled dialog gives an empty QString, which becomes an empty path.
    return QFile::encodeName(path).toStdString();
}

} // namespace orvane
