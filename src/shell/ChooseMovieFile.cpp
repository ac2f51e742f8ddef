#include "ChooseMovieFile.h"

#include <QFile>
#include <QFileDialog>

namespace orvane {

std::string ChooseMovieFile(QWidget* owner) {
    // getOpenFileName only returns files that exist, in folders that exist.
    const QString path =
        QFileDialog::getOpenFileName(owner, QString::fromLatin1(kChooseMovieTitle), QString(),
                                     QString::fromLatin1(kChooseMovieFilter));
    return QFile::encodeName(path).toStdString();
}

} // namespace orvane
