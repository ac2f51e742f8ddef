// The main window's menu bar: File (Open, Exit), Play, Stop, Options (the
// three display modes) and About (Movie Info, About). Every action carries its
// command number as data; there are no shortcuts besides the menus' own
// mnemonics.
#pragma once

#include <QHash>

#include <functional>

class QAction;
class QActionGroup;
class QMenuBar;

namespace orvane {

class MainMenu {
  public:
    // Fills `bar`; `onCommand` receives the command number of each action triggered.
    MainMenu(QMenuBar* bar, std::function<void(int)> onCommand);

    QAction* Action(int command) const { return actions_.value(command); }
    QActionGroup* Modes() const { return modes_; }

    // Marks the item of a newly chosen display mode. "Normal size" starts with
    // a plain check mark; from the first change on, one item carries a radio mark.
    void MarkMode(int command);
    // Puts the marks back as they were (a click on a checkable item toggles
    // it before the command runs; a mode already in force must not change them).
    void RestoreMarks();

  private:
    QHash<int, QAction*> actions_;
    QActionGroup* modes_ = nullptr;
    int markedMode_ = 0;
};

} // namespace orvane
