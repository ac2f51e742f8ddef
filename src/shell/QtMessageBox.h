// Message boxes through QMessageBox: plain text, an OK button, the error icon
// when asked for. A box asked for from another thread is shown by the window's
// thread later; the caller does not wait for it.
#pragma once

class QWidget;

namespace orvane {

// Makes ShowMessageBox (platform/MessageBox.h) show Qt message boxes.
void InstallQtMessageBoxes();

// The window that owns the boxes from now on (null: none). The owner may be
// destroyed at any time; its boxes then have no owner.
void SetMessageBoxOwner(QWidget* owner);

} // namespace orvane
