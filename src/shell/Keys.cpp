/*
 * Holds the single table of the window's key commands. Each row gives the command, its menu text,
 * its keys, whether it is checkable and whether a separator comes before it. The table's order is
 * the context menu's order, and it differs from the enum's order.
 */
#include "Keys.h"

#include <vector>

namespace orvane {

// The table is built on the first call and lives until the program ends, so the returned span
// stays valid. The two trailing flags are positional: checkable first, then separatorBefore.
std::span<const KeyBinding> KeyBindings() {
    static const std::vector<KeyBinding> bindings = {
        {KeyCommand::PlayOrStop, "Play / Stop", {Qt::Key_Space}},
        {KeyCommand::Zoom1, "Zoom 1x", {Qt::Key_1}, true, true},
        {KeyCommand::Zoom2, "Zoom 2x", {Qt::Key_2}, true},
        {KeyCommand::Zoom3, "Zoom 3x", {Qt::Key_3}, true},
        {KeyCommand::Zoom4, "Zoom 4x", {Qt::Key_4}, true},
        {KeyCommand::ZoomFit, "Fill", {Qt::Key_0}, true},
        {KeyCommand::TallPixels, "4:3 pixels", {Qt::Key_A}, true},
        {KeyCommand::FullScreen, "Full screen", {Qt::Key_F, Qt::Key_F11}, true, true},
        {KeyCommand::LeaveFullScreen, "Leave full screen", {Qt::Key_Escape}},
        {KeyCommand::Open, "Open...", {QKeySequence(Qt::CTRL | Qt::Key_O)}, false, true},
        {KeyCommand::NextMovie, "Next movie in the folder", {Qt::Key_PageDown}},
        {KeyCommand::PreviousMovie, "Previous movie in the folder", {Qt::Key_PageUp}},
        {KeyCommand::Mute, "Mute", {Qt::Key_M}, true, true},
        {KeyCommand::VolumeUp, "Volume up", {Qt::Key_Up}},
        {KeyCommand::VolumeDown, "Volume down", {Qt::Key_Down}},
        {KeyCommand::GoTo,
         "Go to frame or time...",
         {QKeySequence(Qt::CTRL | Qt::Key_G)},
         false,
         true},
        {KeyCommand::LoopAB, "A-B loop", {Qt::Key_L}, true},
        {KeyCommand::SaveFrame, "Save frame...", {QKeySequence(Qt::CTRL | Qt::Key_S)}, false, true},
        {KeyCommand::SaveShownFrame,
         "Save frame as shown...",
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)}},
        {KeyCommand::CopyShownFrame, "Copy frame as shown", {QKeySequence(Qt::CTRL | Qt::Key_C)}},
        {KeyCommand::DataRate, "Data rate graph", {QKeySequence(Qt::CTRL | Qt::Key_I)}, true, true},
        {KeyCommand::LoadSubtitles, "Load subtitles...", {}, false, true},
        {KeyCommand::Subtitles, "Subtitles on/off", {Qt::Key_V}, true},
    };
    return bindings;
}

} // namespace orvane
