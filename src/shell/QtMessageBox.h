// Message boxes through QMessageBox: plain text, an OK button, the error icon
// when asked for. A box asked for from another thread is shown by the window's
// thread later; the caller does not wait for it. Main makes one and keeps it
// until the application ends.
#pragma once

#include "platform/MessageBox.h"

#include <QPointer>
#include <QWidget>

namespace orvane {

class QtMessageBoxes final : public MessageBoxes {
  public:
    void Show(const std::string& text, const std::string& caption, MessageIcon icon,
              const std::string& details = {}) override;
    // The window that owns the boxes from now on (null: none). The owner may
    // be destroyed at any time; its boxes then have no owner. Window's thread.
    void SetOwner(QWidget* owner) { owner_ = owner; }

  private:
    void ShowNow(const QString& text, const QString& caption, MessageIcon icon,
                 const QString& details) const;

    QPointer<QWidget> owner_; // only the window's thread reads or writes it
};

} // namespace orvane
