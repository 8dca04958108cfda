// SPDX-License-Identifier: MIT
// The X11 side of the window system, for windowsystem.cpp alone: what the
// windows ask of an X11 window manager through the hints that Qt has no
// flags for. Built only with xcb; without it, the calls do nothing.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QtCore/qnamespace.h>

class QWidget;

namespace windowsystem {

// Places the client area, not the frame: window managers differ in how they
// read a frame's position, and most keep a client's where asked. Where one
// puts it elsewhere by the same amount each time, shift says by how much.
void placeCentred(QWidget* window, QMargins frame, QPoint shift = {});

} // namespace windowsystem

namespace windowsystem::x11 {

#if VELMORA_HAVE_XCB

// Centres the window on its screen, frame included, and again each time the
// window manager tells a new frame, unless the window was moved meanwhile.
// False where the program does not run on X11.
bool centreOnScreen(QWidget* window);

// Keeps a window of fixed size (its minimum) at its size, whatever a window
// manager does, offers no resizing or maximizing, and asks each of the
// refused states away that the manager gives it.
void keepSize(QWidget* window, Qt::WindowStates refused);

// Puts the hints of a box without title bar onto its unmapped window.
void markAsBox(QWidget* box);

// Keeps a modal box in sight above its parent while it shows, whatever the
// window manager does to it, and gives the parent the keyboard back once it
// hides. Call once; nothing where the program does not run on X11.
void keepBoxInSight(QWidget* box);

#else

inline bool centreOnScreen(QWidget*)
{
    return false;
}
inline void keepSize(QWidget*, Qt::WindowStates)
{ }
inline void markAsBox(QWidget*)
{ }
inline void keepBoxInSight(QWidget*)
{ }

#endif

} // namespace windowsystem::x11
