// The menu's command numbers and the window's private "open the movie" event.
#pragma once

#include <QEvent>

namespace orvane {

constexpr int CM_EXIT = 40000;
constexpr int CM_OPEN = 40001;
constexpr int CM_PLAY = 40010;
constexpr int CM_STOP = 40011;
constexpr int CM_NORMALSIZE = 40020;
constexpr int CM_INTERLACED = 40021;
constexpr int CM_DOUBLEHEIGHT = 40022;
constexpr int CM_MOVIEINFO = 40100;
constexpr int CM_ABOUT = 40199;

// Posted by the window to itself to open the controller's MovieFileName and
// play it: the first private message number (1024) plus 25, as the player has
// always used.
constexpr QEvent::Type WM_OPENMOVIE = static_cast<QEvent::Type>(1049);
static_assert(WM_OPENMOVIE > QEvent::User && WM_OPENMOVIE < QEvent::MaxUser);

} // namespace orvane
