/*
 * Shows message boxes with QMessageBox on the application's thread. On that thread Show runs
 * ShowNow at once, modally. From any other thread it queues ShowNow on the application object and
 * returns at once. Without an application object nothing is shown.
 */
#include "QtMessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QThread>

namespace orvane {

void QtMessageBoxes::ShowNow(const QString& text, const QString& caption, MessageIcon icon,
                             const QString& details) const {
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    caption, text, QMessageBox::Ok, owner_.data());
    // Plain text keeps names and messages from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    // Unfolded by the box's own "Show Details..." button.
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}

void QtMessageBoxes::Show(const std::string& text, const std::string& caption, MessageIcon icon,
                          const std::string& details) {
    const QString qText = QString::fromStdString(text);
    const QString qCaption = QString::fromStdString(caption);
    // The strings are converted before the thread check, so the queued lambda holds its own
    // QStrings. It also holds `this`, which must outlive the queued call.
    const QString qDetails = QString::fromStdString(details);
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr)
        return;
    if (QThread::currentThread() == app->thread()) {
        ShowNow(qText, qCaption, icon, qDetails);
    } else {
        QMetaObject::invokeMethod(
            app,
            [this, qText, qCaption, icon, qDetails] { ShowNow(qText, qCaption, icon, qDetails); },
            Qt::QueuedConnection);
    }
}

} // namespace orvane
