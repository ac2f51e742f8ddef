#include "QtMessageBox.h"

#include "platform/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QThread>
#include <QWidget>

namespace orvane {
namespace {

// Only the window's thread reads or writes the owner.
QPointer<QWidget> g_owner;

void ShowNow(const QString& text, const QString& caption, MessageIcon icon,
             const QString& details) {
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    caption, text, QMessageBox::Ok, g_owner.data());
    box.setTextFormat(Qt::PlainText);
    // Unfolded by the box's own "Show Details..." button.
    if (!details.isEmpty())
        box.setDetailedText(details);
    box.exec();
}

} // namespace

void SetMessageBoxOwner(QWidget* owner) {
    g_owner = owner;
}

void InstallQtMessageBoxes() {
    SetMessageBoxHandler([](const std::string& text, const std::string& caption, MessageIcon icon,
                            const std::string& details) {
        const QString qText = QString::fromStdString(text);
        const QString qCaption = QString::fromStdString(caption);
        const QString qDetails = QString::fromStdString(details);
        QCoreApplication* app = QCoreApplication::instance();
        if (app == nullptr)
            return;
        if (QThread::currentThread() == app->thread()) {
            ShowNow(qText, qCaption, icon, qDetails);
        } else {
            QMetaObject::invokeMethod(
                app,
                [qText, qCaption, icon, qDetails] { ShowNow(qText, qCaption, icon, qDetails); },
                Qt::QueuedConnection);
        }
    });
}

} // namespace orvane
