// The window's keys: what each one does and the text the picture's context
// menu shows for it. The menu bar keeps no shortcuts; these keys are the
// window's own (taken only when the menu bar does not want them, so Alt and
// the arrows still walk the menus), and the context menu lists every one
// with its key, in this order.
//
// To add a key: a KeyCommand, a row in KeyBindings() and its case in
// MainWindow::OnKeyCommand.
#pragma once

#include <QKeySequence>
#include <QList>

#include <span>

namespace orvane {

enum class KeyCommand {
    PlayOrStop,
    Zoom1,
    Zoom2,
    Zoom3,
    Zoom4,
    ZoomFit,
    TallPixels,
    FullScreen,
    LeaveFullScreen,
    Open,
    NextMovie,
    PreviousMovie,
    Mute,
    VolumeUp,
    VolumeDown,
    SaveFrame,
    SaveShownFrame,
    CopyShownFrame,
    GoTo,
    LoopAB,
    DataRate,
    LoadSubtitles,
    Subtitles,
};

struct KeyBinding {
    KeyCommand command;
    const char* text;         // as the context menu shows it
    QList<QKeySequence> keys; // the first one is shown in the menu
    bool checkable = false;   // shown with a check mark (zoom, 4:3, full screen, mute)
    bool separatorBefore = false;
};

std::span<const KeyBinding> KeyBindings();

} // namespace orvane
