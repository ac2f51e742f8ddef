// The About box: the program's name, who wrote it, where to ask, and how to
// start it with a movie.
#pragma once

#include <QString>
#include <memory>

class QMessageBox;
class QWidget;

namespace orvane {

// The box's ten lines, joined by single line feeds.
QString AboutText();

// The box as ShowAbout shows it, owned by `owner` (none when null).
std::unique_ptr<QMessageBox> MakeAboutBox(QWidget* owner);

// Shows the About box and returns when it is closed.
void ShowAbout(QWidget* owner);

} // namespace orvane
