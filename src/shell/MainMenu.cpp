/*
 * Fills the menu bar and maps each action to its command number, both in the action's data and in
 * a table that Action reads. Triggering an action calls onCommand with that number. The three
 * display modes share an action group that allows any marks until MarkMode first runs and makes it
 * exclusive; RestoreMarks sets the marked mode's item and clears the other two.
 */
#include "MainMenu.h"

#include "Commands.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

#include <utility>

namespace orvane {

MainMenu::MainMenu(QMenuBar* bar, std::function<void(int)> onCommand) {
    // onCommand is captured by reference only while the constructor runs; each connection's lambda
    // keeps its own copy, and ends with the action it is attached to.
    auto add = [this, &onCommand](QAction* action, int command) {
        action->setData(command);
        actions_.insert(command, action);
        QObject::connect(action, &QAction::triggered, action,
                         [onCommand, command] { onCommand(command); });
        return action;
    };

    QMenu* file = bar->addMenu(QStringLiteral("File"));
    add(file->addAction(QStringLiteral("&Open...")), CM_OPEN);
    add(file->addAction(QStringLiteral("E&xit")), CM_EXIT);

    // Play and Stop sit on the bar itself, without a menu.
    add(bar->addAction(QStringLiteral("&Play")), CM_PLAY);
    add(bar->addAction(QStringLiteral("&Stop")), CM_STOP);

    QMenu* options = bar->addMenu(QStringLiteral("Options"));
    // The group is not exclusive until the first change, so that "Normal size"
    // shows a plain check mark at start and radio marks follow.
    modes_ = new QActionGroup(options);
    modes_->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
    for (auto [text, command] :
         {std::pair{"&Normal size", CM_NORMALSIZE}, std::pair{"&Interlaced", CM_INTERLACED},
          std::pair{"&Double height", CM_DOUBLEHEIGHT}}) {
        QAction* action = add(options->addAction(QString::fromLatin1(text)), command);
        action->setCheckable(true);
        modes_->addAction(action);
    }
    // Normal size is marked at start, while the group still allows any marks.
    markedMode_ = CM_NORMALSIZE;
    RestoreMarks();

    QMenu* about = bar->addMenu(QStringLiteral("About"));
    add(about->addAction(QStringLiteral("Movie &Info...")), CM_MOVIEINFO);
    add(about->addAction(QStringLiteral("About Orvane...")), CM_ABOUT);
}

void MainMenu::MarkMode(int command) {
    markedMode_ = command;
    // The group stays exclusive from the first change on; nothing makes it open again.
    modes_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    RestoreMarks();
}

void MainMenu::RestoreMarks() {
    // Mark first: an exclusive group refuses to clear its only checked item.
    actions_.value(markedMode_)->setChecked(true);
    // Clears the two other mode items, so exactly one stays marked.
    for (int command : {CM_NORMALSIZE, CM_INTERLACED, CM_DOUBLEHEIGHT})
        if (command != markedMode_)
            actions_.value(command)->setChecked(false);
}

} // namespace orvane
