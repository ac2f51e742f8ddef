// The menu bar as the user sees it: items, texts, command numbers and marks.
#include "Commands.h"
#include "MainWindow.h"
#include "ShellFixture.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>

namespace orvane::shelltest {
namespace {

// One menu entry as compared here: its text and command number.
struct Item {
    QString text;
    int command; // 0 for a pop-up
};

// The command number is read from the action's data. Every action must also be neither a separator
// nor have a keyboard shortcut.
std::vector<Item> ItemsOf(const QList<QAction*>& actions) {
    std::vector<Item> items;
    for (QAction* action : actions) {
        EXPECT_FALSE(action->isSeparator());
        EXPECT_TRUE(action->shortcut().isEmpty()) << action->text().toStdString();
        items.push_back({action->text(), action->menu() ? 0 : action->data().toInt()});
    }
    return items;
}

void ExpectItems(const std::vector<Item>& got, const std::vector<Item>& wanted, const char* where) {
    // This is an ASSERT, so on a size mismatch the function returns before the loop can index past
    // the shorter list.
    ASSERT_EQ(got.size(), wanted.size()) << where;
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].text, wanted[i].text) << where << " item " << i;
        EXPECT_EQ(got[i].command, wanted[i].command) << where << " item " << i;
    }
}

using MenuTest = ShellTest;

// A '&' marks the mnemonic letter. File, Options and About have none.
TEST_F(MenuTest, HasTheItemsTextsAndCommandNumbersInOrder) {
    MainWindow window(player, boxes);
    const QList<QAction*> bar = window.menuBar()->actions();
    ExpectItems(ItemsOf(bar),
                {{"File", 0}, {"&Play", CM_PLAY}, {"&Stop", CM_STOP}, {"Options", 0}, {"About", 0}},
                "menu bar");
    // Asserted before the pop-ups are read, because indices 0, 3 and 4 must exist.
    ASSERT_EQ(bar.size(), 5);
    ExpectItems(ItemsOf(bar[0]->menu()->actions()), {{"&Open...", CM_OPEN}, {"E&xit", CM_EXIT}},
                "File");
    ExpectItems(ItemsOf(bar[3]->menu()->actions()),
                {{"&Normal size", CM_NORMALSIZE},
                 {"&Interlaced", CM_INTERLACED},
                 {"&Double height", CM_DOUBLEHEIGHT}},
                "Options");
    ExpectItems(ItemsOf(bar[4]->menu()->actions()),
                {{"Movie &Info...", CM_MOVIEINFO}, {"About Orvane...", CM_ABOUT}}, "About");
}

TEST_F(MenuTest, NormalSizeStartsWithAPlainCheckMark) {
    MainWindow window(player, boxes);
    EXPECT_TRUE(window.Menu().Action(CM_NORMALSIZE)->isChecked());
    EXPECT_FALSE(window.Menu().Action(CM_INTERLACED)->isChecked());
    EXPECT_FALSE(window.Menu().Action(CM_DOUBLEHEIGHT)->isChecked());
    // Not exclusive yet: Qt draws a check mark, not a radio mark.
    EXPECT_EQ(window.Menu().Modes()->exclusionPolicy(), QActionGroup::ExclusionPolicy::None);
    // The remaining commands are plain items with no check state at all.
    for (int command : {CM_OPEN, CM_EXIT, CM_PLAY, CM_STOP, CM_MOVIEINFO, CM_ABOUT})
        EXPECT_FALSE(window.Menu().Action(command)->isCheckable()) << command;
}

} // namespace
} // namespace orvane::shelltest
