/*
 * Builds the About text from fixed lines and the program title, and shows it in a modal message
 * box that returns once the box is closed.
 */
#include "AboutBox.h"

#include "ShellState.h"

#include <QMessageBox>
#include <QStringList>

namespace orvane {

QString AboutText() {
    const QStringList lines = {
        QString::fromLatin1(kProgramTitle),
        QStringLiteral("Written by the Orvane developers."),
        QStringLiteral("Questions and suggestions are welcome on the Orvane issue tracker."),
        QString(),
        QStringLiteral("Commandline usage:"),
        QStringLiteral("  orvane file.vmd"),
        QString(),
        QStringLiteral("and..."),
        QString(),
        QStringLiteral("Happy New Year!"),
    };
    // The empty entries become blank lines between the groups.
    return lines.join(QLatin1Char('\n'));
}

std::unique_ptr<QMessageBox> MakeAboutBox(QWidget* owner) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, QStringLiteral("About..."),
                                             AboutText(), QMessageBox::Ok, owner);
    // Plain text, so nothing in the lines is taken for rich-text markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

void ShowAbout(QWidget* owner) {
    // The box is a temporary, destroyed as soon as exec returns.
    MakeAboutBox(owner)->exec();
}

} // namespace orvane
