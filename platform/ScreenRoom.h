#pragma once
#include <QRect>

class QWidget;

// Where on its screen a window may lie. A workstation's screen is shared with
// the desktop's task bar, and a window is framed by a title bar; a window as
// large as the screen hides its own buttons behind the one and its caption
// above the top edge.

// The part of the window's screen free of the task bar: the work area the
// platform reports, or, where it reports none, the screen less the height of
// a task bar.
QRect ScreenRoom(const QWidget* window);
// The room left for the window's contents: the screen room less the frame
// and title bar.
QRect ContentRoom(const QWidget* window);
// Makes a window that would reach beyond the room smaller, width and height
// by the same ratio, and moves it into the room.
void FitIntoRoom(QWidget* window);
// Gives the window the whole room, at its top left.
void FillRoom(QWidget* window);
// A window about to be shown: a maximised one gets the whole room as its
// size when restored (without a window manager "maximised" means nothing and
// the window would keep the size of its layout); any other is fitted into it.
void PlaceOnScreen(QWidget* window);
