// SPDX-License-Identifier: MIT
// What the two windows ask of the window system beyond Qt's window flags:
// centring with the window manager's frame, window states they refuse, a
// box that stays out of the task bar or inside its window, and a title bar
// of their own where Qt's would offer too much.
#pragma once

#include <QtCore/qnamespace.h>

class QWidget;

namespace windowsystem {

// Whether the program runs as a Wayland client; asked once QGuiApplication exists.
bool onWayland();

// Centres the window on its screen, frame included. Where the window manager
// tells the frame only after the window maps, it centres the window again
// then, unless the window has been moved meanwhile.
void centreOnScreen(QWidget* window);

// Undoes each of these states that a window manager or the user gives the
// window, so that a fixed window stays as it is and a modal box never hides.
// The window's size is fixed (its minimum); on Wayland it takes the size a
// compositor gives with a maximized or full-screen state until that is undone.
// On X11 a size that a window manager grants anyway is given back at once.
void refuseStates(QWidget* window, Qt::WindowStates refused);

// Call before each showing of a box without title bar: no task-bar or pager
// entry, no name and no icon, nothing to move, resize or minimize it by.
void markAsBox(QWidget* box);

// Call once in a modal box's constructor, its parent window given. On
// Wayland, where a compositor may minimize a box, hand its parent the
// keyboard or place it anywhere, the box is drawn inside its parent window
// instead, over the parent's client area, and while it shows the rest of
// the window takes no click and no access key: it cannot be lost, left
// behind or moved apart. Elsewhere it stays a window of its own; on X11 one
// that comes back at once wherever a window manager hides it or lowers it
// under its parent, and that hides as Esc hides it where it cannot come
// back. Once it hides, its parent has the keyboard.
void holdBoxInWindow(QWidget* box);

// Call as the box shows: centred on the screen, or over its parent's client
// area where it is drawn inside its parent.
void placeBox(QWidget* box);

// On Wayland Qt draws the frame itself, and its title bar offers to maximize
// whatever the window's flags say: there the window is frameless and draws
// a bar of its own above its client area, with the buttons its flags allow.
// Call once the window's controls exist, before it first shows.
void addOwnTitleBar(QWidget* window);

} // namespace windowsystem
